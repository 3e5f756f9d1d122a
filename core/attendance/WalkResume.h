// Resuming a terminal's walk after one that broke (a kill, a signal, a full
// disk, a dropped connection). Terminals differ in what they count as
// delivered: some only the records of a packet the program asked past, so
// the next walk hands out again the records of the packet in flight, part
// of which is already in the files; others the whole load the moment it is
// loaded, so the next walk no longer hands out what the broken walk did not
// get to. The filter skips the first kind's repeats; the gap finder, given
// every record the terminal holds, names the second kind's missing ones.
#pragma once
#include <QByteArray>
#include <QList>
#include <vector>

// Lines of records as the terminal handed them out (no line breaks).
using TLines = QList<QByteArray>;

// Decides for each record of a walk whether it is written, skipped (it
// ends what the earlier walks wrote) or held until that is known. Written:
// what the earlier walks wrote, in order; its last lines may come first in
// this walk again.
class TResumeFilter {
 public:
  explicit TResumeFilter(TLines Written);
  // The walk's next record. Returns the lines to write now, in order: none
  // while the record may still belong to the repeat, the held ones with it
  // once it cannot.
  TLines Take(const QByteArray& Line);
  // The walk has ended: what is still held is written.
  TLines Finish();
  // How many of the walk's first records repeated what was written before.
  int Repeated() const { return best_; }

 private:
  TLines written_;
  std::vector<int> pending_;  // repeat lengths still possible, longest first
  int seen_ = 0;              // records of this walk taken
  int best_ = 0;              // the longest repeat found whole so far
  TLines held_;               // records after best_, while a longer repeat may come
  bool first_ = true;
};

// What the terminal's whole log says of the earlier walks.
struct TGap {
  bool Located = false;  // some earlier record was found in the log
  TLines Missing;        // records no walk wrote, in the log's order
};

// All: every record the terminal holds, oldest first; its last Fresh records
// are those the walk just wrote. Segments: what each earlier broken walk
// wrote; Anchor (may be empty) the last record of the last whole walk before
// them; Begin (may be empty) the first record the first broken walk was
// handed. Every record from where the broken walks began up to the fresh
// ones that no line of a segment stands for is missing.
TGap FindGap(const TLines& All, qsizetype Fresh, const QByteArray& Anchor, const QByteArray& Begin,
             const QList<TLines>& Segments);
