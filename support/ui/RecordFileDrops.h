#pragma once

// Record files dropped onto a window: a window that takes them accepts a
// drag that carries a local .crf file and hands the file's path on.

#include <QObject>

#include <functional>
#include <string>

class QMimeData;
class QWidget;

// The first local file with the extension .crf (any case) that data
// carries, as an 8-bit path; empty when there is none.
std::string DroppedRecordFile(const QMimeData* data);

// Makes window take dropped record files: open is called with the path,
// after the drop has finished (a modal window it opens then does not hold
// up the program the file was dragged from). The filter belongs to window.
class TRecordFileDrops : public QObject {
    Q_OBJECT

public:
    TRecordFileDrops(QWidget* window, std::function<void(const std::string&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const std::string&)> FOpen;
};
