#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// A local page handed to the desktop loses what follows '#' on the way to
// the browser (xdg-open and Windows open the file, not the URL), so the
// guide would open at the top of the page. A page of our own, in a folder
// only this user can read (removed when the program ends), sends the
// browser on to the section. Where it cannot be written, the page opens at
// its top.
QUrl Landing(const QUrl& Target) {
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/meridox-kilavuz-XXXXXX"));
  if (!folder.isValid()) return Target;
  const QString target = QString::fromLatin1(Target.toEncoded()).toHtmlEscaped();
  QSaveFile page(folder.filePath(QStringLiteral("kilavuz.html")));
  if (!page.open(QIODevice::WriteOnly)) return Target;
  page.write(
      QStringLiteral("<!DOCTYPE html>\n<html lang=\"tr\"><head><meta charset=\"utf-8\">\n"
                     "<meta http-equiv=\"refresh\" content=\"0; url=%1\">\n"
                     "<title>Meridox Kullanım Kılavuzu</title></head>\n"
                     "<body><p><a href=\"%1\">Meridox Kullanım Kılavuzu</a></p></body></html>\n")
          .arg(target)
          .toUtf8());
  return page.commit() ? QUrl::fromLocalFile(page.fileName()) : Target;
}

class TQtDialogs final : public Dialogs {
 public:
  int MessageBox(const QString& Text, const QString& Title, int Flags) override {
    QMessageBox box(IconOf(Flags), Title, Text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    switch (Flags & 0x0F) {
      case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
      case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
      case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
      case QMessageBox::Yes:
        return IDYES;
      case QMessageBox::No:
        return IDNO;
      case QMessageBox::Cancel:
        return IDCANCEL;
      case QMessageBox::Ok:
        return IDOK;
      default:
        // Closed without a button (the program ending under it): nobody
        // answered.
        return SafeAnswer(Flags);
    }
  }

  void ShowMessage(const QString& Text) override {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), Text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
  }

  bool Confirm(const QString& Text) override {
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), Text,
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    return box.exec() == QMessageBox::Ok;
  }

  // Windows and the desktops' own dialogs speak the system's language; Qt's
  // dialog, where there is none, gets Qt's Turkish texts (Debian's
  // qt6-translations-l10n) while it is open. Only there: the message boxes
  // keep the buttons the guide names.
  QString OpenFileName(QWidget* Parent, const QString& Filter,
                       const QString& StartFolder) override {
    QTranslator turkish;
    const bool translated =
        turkish.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(&turkish);
    QFileDialog dialog(Parent, QString(), StartFolder, Filter);
    dialog.setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (translated) QCoreApplication::removeTranslator(&turkish);
    return chosen ? dialog.selectedFiles().value(0) : QString();
  }

  int ShowModal(QDialog& Window) override { return Window.exec(); }

  void ProcessMessages() override { QCoreApplication::processEvents(); }

  QString ActiveWindowTitle() override {
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowTitle() : QString();
  }

  bool OpenUrl(const QUrl& Url) override {
    return QDesktopServices::openUrl(Url.isLocalFile() && Url.hasFragment() ? Landing(Url) : Url);
  }

 private:
  static QMessageBox::Icon IconOf(int Flags) {
    switch (Flags & 0xF0) {
      case MB_ICONERROR:
        return QMessageBox::Critical;
      case MB_ICONQUESTION:
        return QMessageBox::Question;
      case MB_ICONWARNING:
        return QMessageBox::Warning;
      case MB_ICONINFORMATION:
        return QMessageBox::Information;
      default:
        return QMessageBox::NoIcon;
    }
  }
};

}  // namespace

Dialogs& QtDialogs() {
  static TQtDialogs dialogs;
  return dialogs;
}
