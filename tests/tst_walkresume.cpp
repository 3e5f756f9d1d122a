// The walk that follows a broken one: which records it skips as repeats of
// what is written, and which records of the whole log no walk wrote.
#include <QTest>

#include "attendance/WalkResume.h"

namespace {

// "a b c" -> {"a", "b", "c"}; one letter a record.
TLines L(const char* Text) {
  TLines lines;
  for (const QByteArray& part : QByteArray(Text).split(' '))
    if (!part.isEmpty()) lines << part;
  return lines;
}

}  // namespace

class TestWalkResume : public QObject {
  Q_OBJECT
 private slots:
  void filter_data() {
    QTest::addColumn<TLines>("written");
    QTest::addColumn<TLines>("walk");
    QTest::addColumn<TLines>("out");
    QTest::addColumn<int>("repeated");
    // The terminal hands out the packet in flight again.
    QTest::newRow("packet again") << L("a b c d") << L("c d e f") << L("e f") << 2;
    QTest::newRow("all again, nothing new") << L("a b") << L("a b") << L("") << 2;
    // It counted everything: the walk goes on after what was written.
    QTest::newRow("nothing again") << L("a b c") << L("d e") << L("d e") << 0;
    QTest::newRow("empty walk") << L("a b") << L("") << L("") << 0;
    // Equal records: the longest repeat that fits wins, the rest is new.
    QTest::newRow("shorter of two") << L("x a x a") << L("x a y") << L("y") << 2;
    QTest::newRow("longer of two") << L("x a x a") << L("x a x a z") << L("z") << 4;
    QTest::newRow("both, then new") << L("x a x a") << L("x a x b") << L("x b") << 2;
    // A walk that ends inside what may be a repeat wrote new records.
    QTest::newRow("ends inside") << L("a b c") << L("b") << L("b") << 0;
    QTest::newRow("same record twice") << L("a a") << L("a a a") << L("a") << 2;
  }
  void filter() {
    QFETCH(TLines, written);
    QFETCH(TLines, walk);
    QFETCH(TLines, out);
    QFETCH(int, repeated);
    TResumeFilter filter(written);
    TLines got;
    for (const QByteArray& line : walk) got += filter.Take(line);
    got += filter.Finish();
    QCOMPARE(got, out);
    QCOMPARE(filter.Repeated(), repeated);
  }

  void gap_data() {
    QTest::addColumn<TLines>("all");
    QTest::addColumn<int>("fresh");
    QTest::addColumn<QByteArray>("anchor");
    QTest::addColumn<QByteArray>("begin");
    QTest::addColumn<QList<TLines>>("segments");
    QTest::addColumn<bool>("located");
    QTest::addColumn<TLines>("missing");
    // The load was counted delivered when loaded: its rest is missing.
    QTest::newRow("rest of the load") << L("a b c d e f g") << 1 << QByteArray("a") << QByteArray()
                                      << QList<TLines>{L("b c")} << true << L("d e f");
    QTest::newRow("without anchor") << L("a b c d e f g") << 1 << QByteArray() << QByteArray()
                                    << QList<TLines>{L("b c")} << true << L("d e f");
    // Killed between two packets: nothing is missing.
    QTest::newRow("nothing missing") << L("a b c d") << 1 << QByteArray("a") << QByteArray()
                                     << QList<TLines>{L("b c")} << true << L("");
    // Two broken walks, each leaving part of its load.
    QTest::newRow("two walks") << L("a b c d e f g h") << 1 << QByteArray("a") << QByteArray()
                               << QList<TLines>{L("b c"), L("f")} << true << L("d e g");
    // A walk that wrote its own records, then part of the gap, and broke.
    QTest::newRow("gap half filled") << L("a b c d e f g h") << 1 << QByteArray("a") << QByteArray()
                                     << QList<TLines>{L("b c"), L("g d")} << true << L("e f");
    // Broken before its first line: the anchor alone tells where it began.
    QTest::newRow("no line written") << L("a b c d") << 1 << QByteArray("b") << QByteArray()
                                     << QList<TLines>{L("")} << true << L("c");
    // The first walk ever, broken before its first line was written: where
    // it began was noted.
    QTest::newRow("first walk, no line") << L("a b c d") << 1 << QByteArray() << QByteArray("b")
                                         << QList<TLines>{L("")} << true << L("b c");
    // The log was emptied since: nothing can be told.
    QTest::newRow("not on the terminal") << L("p q") << 1 << QByteArray("a") << QByteArray()
                                         << QList<TLines>{L("b")} << false << L("");
    // The same records again later in the log: the last place counts.
    QTest::newRow("last place") << L("a b a b c d") << 1 << QByteArray() << QByteArray()
                                << QList<TLines>{L("a b")} << true << L("c");
  }
  void gap() {
    QFETCH(TLines, all);
    QFETCH(int, fresh);
    QFETCH(QByteArray, anchor);
    QFETCH(QByteArray, begin);
    QFETCH(QList<TLines>, segments);
    QFETCH(bool, located);
    QFETCH(TLines, missing);
    const TGap gap = FindGap(all, fresh, anchor, begin, segments);
    QCOMPARE(gap.Located, located);
    QCOMPARE(gap.Missing, missing);
  }
};

QTEST_APPLESS_MAIN(TestWalkResume)
#include "tst_walkresume.moc"
