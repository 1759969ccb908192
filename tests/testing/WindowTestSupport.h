#pragma once

// Helpers for tests that drive the program's windows: answering the modal
// file dialogs, pseudo-terminals standing in for the receiver, and a
// program folder of the test's own.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QFileDialog>
#include <QLineEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tools/sim/PseudoTerminal.h"


#include <functional>
#include <string>

namespace testsupport {

// Runs action on the first modal widget of type T to appear (and, when
// given, accepted by wanted), polling from whatever event loop is running:
// the modal widget runs its own. Gives up after timeoutMs.
template <typename T>
void WhenModal(std::function<void(T*)> action, int timeoutMs = 10000,
               std::function<bool(T*)> wanted = {})
{
    // Owned by the application, so that a timer still waiting when the
    // test program ends goes with it.
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, clock, timeoutMs, wanted] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget && (!wanted || wanted(widget))) {
            timer->stop();
            timer->deleteLater();
            action(widget);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// Confirms the next file dialog with path; answers its question about
// replacing an existing file with Yes. inspect, when given, sees the dialog
// as it was opened, before anything is typed.
inline void AnswerFileDialog(const QString& path,
                             std::function<void(QFileDialog*)> inspect = {})
{
    WhenModal<QFileDialog>([path, inspect](QFileDialog* dialog) {
        if (inspect)
            inspect(dialog);
        QPointer<QFileDialog> owner(dialog);
        WhenModal<QMessageBox>(
            [](QMessageBox* box) {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->accept();
            },
            3000, [owner](QMessageBox* box) { return owner && box->parent() == owner; });
        // Typed into the name field, as a user would: selectFile() goes
        // through the dialog's file model, which fills in the background.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(path);
        else
            dialog->selectFile(path);
        // QFileDialog::accept() checks the name (and asks about overwriting)
        // as the dialog's own button would.
        static_cast<QDialog*>(dialog)->accept();
    });
}

// Local files dragged from a file manager over target at point at: the
// drag entering, and the drop. Each gives true when the window takes it.
inline bool SendFileDrag(QWidget* target, const QStringList& paths, QPoint at, bool drop)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    if (drop) {
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

inline bool DragFilesOver(QWidget* target, const QStringList& paths, QPoint at = QPoint(20, 20))
{
    return SendFileDrag(target, paths, at, false);
}

inline bool DropFiles(QWidget* target, const QStringList& paths, QPoint at = QPoint(20, 20))
{
    return SendFileDrag(target, paths, at, true);
}

inline void CancelFileDialog()
{
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

inline std::string Local(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace testsupport
