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
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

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
    auto* timer = new QTimer;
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
// replacing an existing file with Yes.
inline void AnswerFileDialog(const QString& path)
{
    WhenModal<QFileDialog>([path](QFileDialog* dialog) {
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

inline void CancelFileDialog()
{
    WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
}

// A pseudo-terminal: the test writes receiver lines on the master side; the
// program opens the slave side (through a symbolic link, if wanted).
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            return;
        termios settings{};
        tcgetattr(FMaster, &settings);
        cfmakeraw(&settings);
        tcsetattr(FMaster, TCSANOW, &settings);
        FSlave = ptsname(FMaster);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsValid() const { return FMaster >= 0 && !FSlave.empty(); }
    const std::string& SlavePath() const { return FSlave; }
    bool Write(const std::string& bytes)
    {
        return ::write(FMaster, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    void Close()
    {
        if (FMaster >= 0)
            ::close(FMaster);
        FMaster = -1;
    }

private:
    int FMaster = -1;
    std::string FSlave;
};

inline std::string Local(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

} // namespace testsupport
