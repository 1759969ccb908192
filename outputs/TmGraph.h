#pragma once

// The distribution chart window. Charts arrive with the chart work; until
// then the window exists so the program's windows are created in their
// usual order.

#include <QDialog>

class TfrmTmGraph : public QDialog {
    Q_OBJECT

public:
    explicit TfrmTmGraph(QWidget* parent = nullptr);
};

extern TfrmTmGraph* frmTmGraph;
