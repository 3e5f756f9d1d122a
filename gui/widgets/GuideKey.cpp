/*
 * Gives each window an F1 shortcut that asks a callback for a guide page at press time and opens
 * it. OpenGuidePage splits the page at '#', builds a local file URL in the folder GuideFolder
 * picks, with the section as the fragment, and hands it to Dlg().OpenUrl. A missing file or a
 * failed open becomes a warning box.
 */
#include "widgets/GuideKey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

#include "InstallLayout.h"
#include "widgets/Dlg.h"

namespace {

// Opened when the page has no file part, and its presence is the test for whether a folder holds
// the built guide.
const QString kIndex = QStringLiteral("index.html");

}  // namespace

void InstallGuideKey(QWidget& Window, std::function<QString()> Page) {
  // A window's own shortcut: a modal window over the main window answers
  // F1 with its own page.
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &Window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, &Window,
                   [Page = std::move(Page)] { OpenGuidePage(Page()); });
}

QString GuideFolder() {
  const QString named = qEnvironmentVariable("MERIDOX_GUIDE_DIR");
  // The variable wins even when the folder it names holds no index.html.
  if (!named.isEmpty()) return QDir::cleanPath(named);
  const QString program = QCoreApplication::applicationDirPath();
  const QString beside = QDir::cleanPath(program + QLatin1Char('/') +
                                         QLatin1String(InstallLayout::GuideBesideProgram));
  const QString packaged =
      QDir::cleanPath(program + QLatin1Char('/') + QLatin1String(InstallLayout::GuideFromProgram));
  if (QFileInfo::exists(beside + QLatin1Char('/') + kIndex)) return beside;
  if (QFileInfo::exists(packaged + QLatin1Char('/') + kIndex)) return packaged;
  // Neither is there: name the one this installation should have.
  return program.endsWith(QLatin1Char('/') + QLatin1String(InstallLayout::ProgramDir)) ? packaged
                                                                                       : beside;
}

void OpenGuidePage(const QString& Page) {
  // For example, "terminal-ekle.html#hangi-tipte-hangi-alanlar-onemli" gives that file and
  // section; "#x" gives an empty file, so index.html opens at x; with no '#', the section is
  // empty.
  const QString file = Page.section(QLatin1Char('#'), 0, 0);
  const QString section = Page.section(QLatin1Char('#'), 1);
  const QString path = GuideFolder() + QLatin1Char('/') + (file.isEmpty() ? kIndex : file);
  QUrl url = QUrl::fromLocalFile(path);
  if (!section.isEmpty()) url.setFragment(section);
  QString problem;
  // The file is checked first, so the operator learns whether the guide is missing or only could
  // not be opened.
  if (!QFileInfo(path).isFile())
    problem = QStringLiteral("Kullanım kılavuzu bulunamadı: %1");
  else if (!Dlg().OpenUrl(url))
    problem = QStringLiteral("Kullanım kılavuzu açılamadı: %1");
  if (!problem.isEmpty())
    Dlg().MessageBox(problem.arg(QDir::toNativeSeparators(path)), QStringLiteral("UYARI"),
                     MB_OK | MB_ICONWARNING);
}
