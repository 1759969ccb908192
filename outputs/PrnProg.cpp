/*
 * The print progress dialog, and a global pointer to it that starts null.
 */
#include "outputs/PrnProg.h"

TfrmPrintProgress* frmPrintProgress = nullptr;

TfrmPrintProgress::TfrmPrintProgress(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmPrintProgress");
    setWindowTitle("-");
}
