#pragma once

// The help window and the application's help file. The help file is HTML;
// topic N is the place marked <a name="topicN"> in it. One help window is
// shared by the whole program and reused by every call.

#include <QWidget>

#include <string>

class QTextBrowser;
class QTextDocument;
class QToolButton;

class THelpViewer : public QWidget {
    Q_OBJECT

public:
    explicit THelpViewer(QWidget* parent = nullptr);

    // Loads fileName (when it is not the page already shown) and scrolls to
    // the topic's anchor, or to the start when the file has no such topic.
    // Throws std::runtime_error naming the file when it cannot be read.
    void ShowTopic(const QString& fileName, int topic);

    QTextBrowser* Browser() const { return FBrowser; }
    QToolButton* BackButton() const { return FBack; }
    QToolButton* ForwardButton() const { return FForward; }

private:
    QTextBrowser* FBrowser = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
};

// The anchor name of a topic: "topic5" for 5.
QString HelpTopicAnchor(int topic);

// Whether the document holds an anchor of that name (<a name=...>).
bool HasAnchor(const QTextDocument& document, const QString& name);

// The help file used by ShowHelpTopic; empty until set.
void SetApplicationHelpFile(const std::string& fileName);
std::string ApplicationHelpFile();

// Opens the application's help file in the shared help window, scrolled to
// the topic, and brings the window to the front. A help file that is not set,
// missing or unreadable is told through the error report (naming the path)
// and gives false. While a modal window is open the help window is attached
// to it, so that it can be used beside it.
bool ShowHelpTopic(int topic);

// The shared help window, nullptr until the first ShowHelpTopic.
THelpViewer* HelpViewer();
// Deletes the shared help window; the application does it before it ends.
void DestroyHelpViewer();
