#include "attendance/WalkResume.h"

#include <QHash>
#include <algorithm>
#include <utility>

TResumeFilter::TResumeFilter(TLines Written) : written_(std::move(Written)) {}

TLines TResumeFilter::Take(const QByteArray& Line) {
  const qsizetype w = written_.size();
  if (first_) {
    // Every place in what was written where this walk may have begun again.
    first_ = false;
    for (qsizetype length = w; length >= 1; --length)
      if (written_[w - length] == Line) pending_.push_back(static_cast<int>(length));
  }
  const int index = seen_++;
  std::vector<int> still;
  for (const int length : pending_) {
    if (written_[w - length + index] != Line) continue;
    if (index + 1 == length)
      best_ = std::max(best_, length);
    else
      still.push_back(length);
  }
  pending_ = std::move(still);

  TLines out;
  if (seen_ <= best_) {
    held_.clear();  // all of it repeats what is in the files
    return out;
  }
  // Held records the longest repeat found covers are in the files already.
  const qsizetype heldFrom = index - held_.size();
  if (best_ > heldFrom) held_.remove(0, std::min<qsizetype>(best_ - heldFrom, held_.size()));
  held_.append(Line);
  if (!pending_.empty()) return out;  // a longer repeat may still take them
  out.swap(held_);
  return out;
}

TLines TResumeFilter::Finish() {
  // A repeat the walk ended inside of is no repeat: the held records are new.
  pending_.clear();
  const qsizetype heldFrom = seen_ - held_.size();
  if (best_ > heldFrom) held_.remove(0, std::min<qsizetype>(best_ - heldFrom, held_.size()));
  TLines out;
  out.swap(held_);
  return out;
}

namespace {

// The last place before Limit where All holds Lines in a row; -1 when none.
qsizetype LastPlace(const TLines& All, qsizetype Limit, const TLines& Lines) {
  const qsizetype n = Lines.size();
  if (n == 0) return -1;
  for (qsizetype p = Limit - n; p >= 0; --p) {
    if (All[p] != Lines[0]) continue;
    qsizetype i = 1;
    while (i < n && All[p + i] == Lines[i]) ++i;
    if (i == n) return p;
  }
  return -1;
}

}  // namespace

TGap FindGap(const TLines& All, qsizetype Fresh, const QByteArray& Anchor, const QByteArray& Begin,
             const QList<TLines>& Segments) {
  TGap gap;
  const qsizetype limit = All.size() - std::clamp<qsizetype>(Fresh, 0, All.size());
  // Where the broken walks began: after the last whole walk's last record,
  // else at the first record the first of them was handed, else where the
  // lines of the first of them stand.
  qsizetype start = -1;
  if (!Anchor.isEmpty()) {
    const qsizetype a = LastPlace(All, limit, {Anchor});
    if (a >= 0) start = a + 1;
  }
  if (start < 0 && !Begin.isEmpty()) start = LastPlace(All, limit, {Begin});
  for (qsizetype i = 0; start < 0 && i < Segments.size(); ++i)
    if (!Segments[i].isEmpty()) start = LastPlace(All, limit, Segments[i]);
  if (start < 0) return gap;
  gap.Located = true;
  // Each line a broken walk wrote stands for one record from there on: a
  // walk may have written its records in another order than the log holds
  // them (a gap filled after the walk's own records).
  QHash<QByteArray, int> written;
  for (const TLines& segment : Segments)
    for (const QByteArray& line : segment) ++written[line];
  for (qsizetype i = start; i < limit; ++i) {
    const auto w = written.find(All[i]);
    if (w != written.end() && *w > 0)
      --*w;
    else
      gap.Missing << All[i];
  }
  return gap;
}
