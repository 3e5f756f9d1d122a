#include "attendance/FleetSpool.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "attendance/AppendFile.h"
#include "attendance/SpoolMerge.h"
#include "attendance/WalkNote.h"

namespace {

const QString kFolder = QStringLiteral("aktarim");

QString SpoolFolder(const QString& AppPath) {
  return AppPath + kFolder + QLatin1Char('/');
}

QString SpoolName(int Index, const QDate& Month, bool SecondDataFile) {
  return QStringLiteral("%1_%2_%3.txt")
      .arg(Index, 5, 10, QLatin1Char('0'))
      .arg(Month.toString(QStringLiteral("MMyyyy")))
      .arg(SecondDataFile ? 2 : 1);
}

}  // namespace

TFleetSpools::TFleetSpools(const QString& AppPath, bool SecondDataFile, const QDate& Today,
                           int Count)
    : appPath_(AppPath), second_(SecondDataFile), today_(Today), ended_(Count, 0) {}

QString TFleetSpools::FileOf(int Index) const {
  QDir(appPath_).mkdir(kFolder);
  return SpoolOf(Index);
}

QString TFleetSpools::SpoolOf(int Index) const {
  return SpoolFolder(appPath_) + SpoolName(Index, today_, second_);
}

void TFleetSpools::Ended(int Index) {
  ended_[Index] = 1;
  MergeReady();
}

void TFleetSpools::Finish() {
  for (char& e : ended_) e = 1;  // the rest never started: nothing waits for them
  MergeReady();
}

QStringList TFleetSpools::TakeTold() {
  return std::exchange(told_, {});
}

void TFleetSpools::MergeReady() {
  const int count = static_cast<int>(ended_.size());
  while (merged_ < count && ended_[merged_]) {
    told_ += MergeSpool(appPath_, SpoolOf(merged_)).Told;
    ++merged_;
  }
}

TLeftSpools FinishLeftSpools(const QString& AppPath) {
  // What a killed walk wrote is noted before anything else is added after it.
  SealOpenWalkNotes(AppPath);
  TLeftSpools left;
  const QDir folder(SpoolFolder(AppPath));
  if (!folder.exists()) return left;
  // Nothing there is opened before all of it is known to be regular files.
  for (const QFileInfo& entry :
       folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
    TAppendFile::RefuseIfNotRegular(entry.filePath());
  // A merge note whose spool is gone belongs to a merge that was complete;
  // kept, it would be taken for the note of a new spool file of that name.
  for (const QString& note :
       folder.entryList({QStringLiteral("*") + kMergeNote + QStringLiteral("*")}, QDir::Files)) {
    const QString spool = note.left(note.indexOf(kMergeNote));
    if (!folder.exists(spool) || !note.endsWith(kMergeNote))
      RemoveSpoolFile(folder.filePath(note), QStringLiteral("Birleştirme notu silinemedi"));
  }
  // The names begin with the list index, five digits: their order is the list's.
  for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
    QDate month;
    bool second = false;
    if (!ReadSpoolName(name, month, second)) continue;
    const TSpoolMerge merge = MergeSpool(AppPath, folder.filePath(name));
    ++left.Terminals;
    left.Told += merge.Told;
    for (int i = 0; i < merge.Files.size(); ++i) {
      const QString file = merge.Files[i].mid(AppPath.size());
      auto it = std::find_if(left.Added.begin(), left.Added.end(),
                             [&file](const auto& Added) { return Added.first == file; });
      if (it == left.Added.end()) it = left.Added.insert(left.Added.end(), {file, 0});
      it->second += merge.Added[i];
      left.Lines = qMax(left.Lines, it->second);
    }
  }
  return left;
}

QString LeftSpoolsText(const TLeftSpools& Left) {
  QStringList text;
  const bool same = std::all_of(Left.Added.begin(), Left.Added.end(),
                                [&Left](const auto& Added) { return Added.second == Left.Lines; });
  if (Left.Terminals > 0 && same)
    text << QStringLiteral(
                "Yarıda kalan bir toplu aktarım tamamlandı: %1 terminalin bekleyen %2 kaydı veri "
                "dosyalarına eklendi.")
                .arg(Left.Terminals)
                .arg(Left.Lines);
  if (Left.Terminals > 0 && !same) {
    QStringList each;
    for (const auto& [file, lines] : Left.Added)
      each << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file)).arg(lines);
    text << QStringLiteral(
                "Yarıda kalan bir toplu aktarım tamamlandı: %1 terminalin bekleyen kayıtları veri "
                "dosyalarına eklendi (%2 kayıt).")
                .arg(Left.Terminals)
                .arg(each.join(QStringLiteral(", ")));
  }
  text += Left.Told;
  return text.join(QLatin1Char('\n'));
}
