/*
 * Defines the chart window's global pointer and its constructor, which only names the object.
 */
#include "outputs/TmGraph.h"

// Starts null; EnsureTmGraph creates the window and sets this pointer.
TfrmTmGraph* frmTmGraph = nullptr;

TfrmTmGraph::TfrmTmGraph(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTmGraph");
}
