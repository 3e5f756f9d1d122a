// The main window's batch download ("Bağlanıp Verileri Aktar" on the second
// page): every terminal of the list, up to "aynı anda ... terminal" at once.
// ListView1 shows where each terminal stands while the batch runs, Memo3
// gets one line per terminal as it ends and a closing line with the
// totals. The routine lives in attendance/Batch.
#include "app/giris.h"
#include "attendance/Batch.h"
#include "common/Cleanup.h"
#include "data/DM.h"
#include "widgets/BusyState.h"
#include "widgets/Dlg.h"

namespace {

// What ListView1 says of a terminal while it runs.
QString StepText(TTerminalStep Step, qint64 Records) {
  switch (Step) {
    case TTerminalStep::Waiting:
      return QStringLiteral("bekliyor");
    case TTerminalStep::Connecting:
      return QStringLiteral("bağlanıyor");
    case TTerminalStep::Walking:
      return QStringLiteral("%1 kayıt alındı").arg(Records);
    case TTerminalStep::Done:
    case TTerminalStep::Failed:
      break;
  }
  return {};
}

class TBatchView final : public TBatchReport {
 public:
  TBatchView(QTreeWidget* List, QPlainTextEdit* Memo, const bool& CancelAsked,
             const QList<TBatchTerminal>& Terminals)
      : list_(List), memo_(Memo), cancel_(CancelAsked) {
    list_->clear();
    for (const TBatchTerminal& t : Terminals)
      list_->addTopLevelItem(new QTreeWidgetItem({t.Name, StepText(TTerminalStep::Waiting, 0)}));
  }
  void Waiting() override { memo_->appendPlainText(DownloadWaitingText()); }
  bool Cancelled() override {
    Dlg().ProcessMessages();  // lets a press of the cancel button arrive
    return cancel_;
  }
  void Idle() override { Dlg().ProcessMessages(); }
  void Recovered(const QString& Text) override { memo_->appendPlainText(Text); }
  void Step(int Index, TTerminalStep Step, qint64 Records) override {
    const QString text = StepText(Step, Records);
    if (!text.isEmpty()) list_->topLevelItem(Index)->setText(1, text);
  }
  void Done(int Index, const TBatchTerminal& Terminal, const TBatchItem& Item) override {
    // The terminal's own line without its name, which the first column has.
    const QString line = BatchItemLine(Terminal, Item);
    list_->topLevelItem(Index)->setText(1, line.mid(Terminal.Name.size() + 2));
    list_->topLevelItem(Index)->setToolTip(1, line);
    memo_->appendPlainText(line);
  }
  void Finished(const TBatchTotals& Totals) override {
    memo_->appendPlainText(BatchTotalsLine(Totals));
  }

 private:
  QTreeWidget* list_;
  QPlainTextEdit* memo_;
  const bool& cancel_;
};

}  // namespace

void Tfrmgiris::BitBtn11Click() {
  TTerminalSession& session = Session();
  // The batch makes its own connections, the first through the session's
  // binding, so the window's connection goes first, with the operator's
  // consent.
  if (session.Connected()) {
    if (Dlg().MessageBox(QStringLiteral("Açık olan terminal bağlantısı kapatılacak. Devam etmek "
                                        "istiyor musunuz...?"),
                         QStringLiteral("UYARI"), MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    DisconnectTerminal();
  }
  const QList<TBatchTerminal> terminals = ReadTerminalList(frmDM->Terminals);
  Memo3->clear();
  TBusyState busy(BitBtn11);
  // Disables everything that could connect, disconnect, start a terminal
  // command or close the window; only the cancel button is live.
  TTerminalBusy terminalBusy;
  batchCancelled_ = false;
  BitBtn13->setEnabled(true);
  TScopeExit cancelOff([this] { BitBtn13->setEnabled(false); });
  TBatchView view(ListView1, Memo3, batchCancelled_, terminals);
  TBatchRequest request{session.AppPath(), CheckBox1->isChecked(), QDate::currentDate()};
  request.Parallel = SpinEdit1->value();
  // The window closing or the program asked to end stops it at once.
  request.Stop = StopFlag();
  DownloadAll(session.TerminalSdk(), session.MoreTerminalSdks(), terminals, request, view);
}

// Takes effect before the next terminal starts: the walks under way run to
// their end.
void Tfrmgiris::BitBtn13Click() {
  batchCancelled_ = true;
  Memo3->appendPlainText(QStringLiteral("İptal istendi, sıradaki terminalden önce durulacak..."));
}
