#pragma once

// The print progress window. Printing arrives with the report printing
// work; until then the window exists so the program's windows are created
// in their usual order.

#include <QDialog>

class TfrmPrintProgress : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPrintProgress(QWidget* parent = nullptr);
};

extern TfrmPrintProgress* frmPrintProgress;
