// Shared by the end-to-end suites of the batch over several terminals: a
// fleet of vterminals in folders of their own, and what the files must hold
// after a run that was cut short and one that finished it.
#pragma once
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "E2EFixture.h"
#include "TestFolder.h"
#include "VTerminal.h"

// vterminals in folders of their own; terminal i has machine number i + 1.
class Fleet {
 public:
  bool Start(const QList<QStringList>& Extra) {
    for (int i = 0; i < Extra.size(); ++i) {
      const QString folder = dir_.filePath(QString::number(terminals_.size()));
      if (!QDir().mkpath(folder)) return false;
      terminals_.push_back(std::make_unique<VTerminal>(folder));
      if (!terminals_.back()->start(QStringList{"--machine", QString::number(i + 1)} + Extra[i]))
        return false;
    }
    return true;
  }
  // Starts copies of Other's terminals, Other's started again on the same
  // states: two fleets that hold the same records. Extra: each one's
  // options but the seeding.
  bool StartCopyOf(Fleet& Other, const QList<QStringList>& Extra) {
    for (int i = 0; i < Other.Size(); ++i) {
      const QString folder = dir_.filePath(QString::number(i));
      const QStringList options = QStringList{"--machine", QString::number(i + 1)} + Extra[i];
      terminals_.push_back(std::make_unique<VTerminal>(folder));
      if (!Other[i].stop() ||
          !CopyVTerminalState(Other.dir_.filePath(QString::number(i)), folder) ||
          !Other[i].start(options) || !terminals_.back()->start(options))
        return false;
    }
    return true;
  }
  VTerminal& operator[](int I) { return *terminals_[I]; }
  int Size() const { return static_cast<int>(terminals_.size()); }
  void AddTo(TestFolder& Folder) {
    for (int i = 0; i < Size(); ++i)
      Folder.AddTerminal(QStringLiteral("T%1").arg(i + 1), QString::number(i + 1),
                         QStringLiteral("ethernet"), {}, {}, QStringLiteral("127.0.0.1"),
                         QString::number(terminals_[i]->port()));
  }
  // Every terminal's lines, terminals in list order.
  QList<QByteArray> Lines() {
    QList<QByteArray> lines;
    for (int i = 0; i < Size(); ++i) lines += TerminalLines(*terminals_[i], i + 1);
    return lines;
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<VTerminal>> terminals_;
};

// Records the terminal counts as delivered (the fetches it has seen the next
// request of).
inline int Delivered(const VTerminal& Vt) {
  return Vt.state().value("records").toObject().value("delivered").toInt(-1);
}

// Each terminal's lines in veri.txt and the month's file after a run that
// was cut short and one that finished it: every record, its own lines in
// order, at most one packet again where the first run stopped (what a
// terminal handed out without counting it delivered).
inline void EveryRecordOnce(Fleet& Terminals, const TestFolder& Folder, int Packet) {
  QHash<QByteArray, int> owner;
  for (int i = 0; i < Terminals.Size(); ++i)
    for (const QByteArray& line : TerminalLines(Terminals[i], i + 1)) owner.insert(line, i);
  for (const QString& file : {QStringLiteral("veri.txt"), BackupFile()}) {
    QList<QList<QByteArray>> got(Terminals.Size());
    for (const QByteArray& line : Folder.ReadFile(file).split('\n')) {
      if (line.isEmpty()) continue;
      const QByteArray bare = line.chopped(1);  // without its CR
      QVERIFY2(owner.contains(bare), bare.constData());
      got[owner.value(bare)] << bare;
    }
    for (int i = 0; i < Terminals.Size(); ++i) {
      const QList<QByteArray> lines = TerminalLines(Terminals[i], i + 1);
      const qsizetype again = got[i].size() - lines.size();
      QVERIFY2(
          again >= 0 && again <= Packet,
          qPrintable(QStringLiteral("%1, T%2: %3 lines again").arg(file).arg(i + 1).arg(again)));
      // got = lines[0, w) + lines[w - again, end): w is where they part.
      qsizetype w = 0;
      while (w < lines.size() && got[i][w] == lines[w]) ++w;
      QCOMPARE(got[i], lines.mid(0, w) + lines.mid(w - again));
    }
  }
}
