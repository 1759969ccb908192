#pragma once

// The print progress window: copy, page and line counts of the report
// being printed, and an Abort button. A top-level window of its own, shown
// without being modal while the report prints; created once at program
// start and shown and hidden again for every copy.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmPrintProgress : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrintProgress(QWidget* parent = nullptr);

    QLabel* Panel1;  // the frame of the others
    QLabel* Panel2;  // copy
    QLabel* Panel3;  // page
    QLabel* Panel4;  // total pages
    QLabel* Panel5;  // what is printing
    QLabel* Panel6;  // line
    QLabel* Panel7;  // total lines
    QPushButton* btnAbort;

    // Set by btnAbort, cleared whenever the window is shown; the printing
    // looks at it once per page.
    bool AbortRequested = false;

    // Clears AbortRequested.
    void FormShow();
    // Gives btnAbort its caption.
    void FormActivate();
    // Requests the abort.
    void btnAbortClick();

    // Sets a panel's text and paints it at once.
    static void SetPanelText(QLabel* panel, const QString& text);

signals:
    // The window was closed (hidden); the window that printed takes the
    // focus back.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

extern TfrmPrintProgress* frmPrintProgress;
// Creates frmPrintProgress unless it exists already; the one place that
// makes the print progress window, at start or on first use.
TfrmPrintProgress& EnsurePrintProgress();
