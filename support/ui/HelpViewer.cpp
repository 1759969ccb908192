/*
 * Provides the program's one help window and the functions that open it at a topic. The path from
 * SetApplicationHelpFile sits in a function-local static. ShowHelpTopic reads it, creates or
 * re-parents the shared viewer held by a QPointer, and calls ShowTopic. ShowTopic checks the file,
 * probes it for the topic's anchor, then loads and scrolls the browser. Errors thrown by ShowTopic
 * are caught in ShowHelpTopic and shown through the error report, so callers see only a false
 * return. Each time a new viewer is created, a teardown that deletes it at application end is
 * registered.
 */
#include "support/ui/HelpViewer.h"

#include "support/ui/Application.h"
#include "support/ui/LocalText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

std::string& HelpFileStore()
{
    static std::string fileName;
    return fileName;
}

// The QPointer clears itself when the window is deleted, for instance together with a modal
// parent, so the next ShowHelpTopic builds a new window instead of using a dangling one.
QPointer<THelpViewer>& ViewerStore()
{
    static QPointer<THelpViewer> viewer;
    return viewer;
}

std::runtime_error HelpFileError(const QString& text)
{
    return std::runtime_error(ToLocal(text));
}

} // namespace

THelpViewer::THelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Telmora Help"));
    // An open help window must not keep the program alive once the main
    // window has been closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(720, 600);

    FBack = new QToolButton(this);
    FBack->setText(QStringLiteral("Back"));
    FBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    FBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FBack->setEnabled(false);
    FForward = new QToolButton(this);
    FForward->setText(QStringLiteral("Forward"));
    FForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    FForward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FForward->setEnabled(false);

    FBrowser = new QTextBrowser(this);
    FBrowser->setOpenLinks(true);
    FBrowser->setOpenExternalLinks(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FBack);
    buttons->addWidget(FForward);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(FBrowser, 1);

    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    // The buttons follow the browser's history signals, so each is enabled only while a step that
    // way is possible; they start disabled because a fresh browser has no history.
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QToolButton::setEnabled);
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    connect(backKey, &QShortcut::activated, FBrowser, &QTextBrowser::backward);
    auto* forwardKey = new QShortcut(QKeySequence::Forward, this);
    connect(forwardKey, &QShortcut::activated, FBrowser, &QTextBrowser::forward);
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

void THelpViewer::ShowTopic(const QString& fileName, int topic)
{
    const QFileInfo info(fileName);
    // Checked before opening, so that a missing file gets its own message rather than QFile's
    // error text.
    if (!info.exists())
        throw HelpFileError(QStringLiteral("The help file \"%1\" was not found.").arg(fileName));
    QFile file(info.absoluteFilePath());
    // A folder passes exists() but fails isFile(); the message then says so instead of asking
    // QFile for an error.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        throw HelpFileError(QStringLiteral("The help file \"%1\" cannot be read: %2.")
                                .arg(fileName, info.isFile() ? file.errorString()
                                                             : QStringLiteral("it is a folder")));
    }
    // Knowing beforehand whether the topic exists keeps an unknown topic
    // out of the history: it shows the start of the file instead.
    QTextDocument probe;
    probe.setHtml(QString::fromUtf8(file.readAll()));
    const QString anchor = HelpTopicAnchor(topic);
    const bool known = HasAnchor(probe, anchor);

    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (known)
        url.setFragment(anchor);
    FBrowser->setSource(url, QTextDocument::HtmlResource);

    show();
    raise();
    activateWindow();
    // The same page asked for again after the user scrolled away: go back
    // to the topic all the same.
    if (known) {
        FBrowser->scrollToAnchor(anchor);
    } else {
        FBrowser->verticalScrollBar()->setValue(0);
        FBrowser->horizontalScrollBar()->setValue(0);
    }
}

QString HelpTopicAnchor(int topic)
{
    return QStringLiteral("topic%1").arg(topic);
}

// Walks every fragment of every block and looks at its character format's anchor names; a document
// without that anchor is scanned to its end and gives false.
bool HasAnchor(const QTextDocument& document, const QString& name)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().anchorNames().contains(name))
                return true;
        }
    }
    return false;
}

void SetApplicationHelpFile(const std::string& fileName)
{
    HelpFileStore() = fileName;
}

std::string ApplicationHelpFile()
{
    return HelpFileStore();
}

bool ShowHelpTopic(int topic)
{
    const std::string& fileName = HelpFileStore();
    if (fileName.empty()) {
        ShowErrorReport(QStringLiteral("No help file has been set."));
        return false;
    }
    QPointer<THelpViewer>& viewer = ViewerStore();
    // Beside a modal window (the report window), the help window must belong
    // to it; otherwise the modal window would block it until it closes.
    QWidget* modal = QApplication::activeModalWidget();
    // When the modal widget is the help window itself, the window must not become its own parent,
    // so it is given no parent at all.
    if (modal != nullptr && modal->window() == viewer.data())
        modal = nullptr;
    if (viewer.isNull()) {
        viewer = new THelpViewer(modal);
        // It may outlive every other window (its parent can change).
        RunAtApplicationEnd(DestroyHelpViewer);
    } else if (viewer->parentWidget() != modal) {
        // setParent hides the widget and can move it, so the geometry is saved and restored;
        // ShowTopic shows the window again.
        const QRect geometry = viewer->geometry();
        viewer->setParent(modal, Qt::Window);
        viewer->setGeometry(geometry);
    }
    try {
        viewer->ShowTopic(FromLocal(fileName), topic);
    } catch (const std::exception& error) {
        ShowErrorReport(QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

THelpViewer* HelpViewer()
{
    return ViewerStore();
}

void DestroyHelpViewer()
{
    // Deleting a null pointer does nothing, so this is harmless when no window exists or it is
    // already gone.
    delete ViewerStore().data();
}
