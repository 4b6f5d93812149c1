#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QMessageBox;

namespace perch::test {

// While it lives, answers every modal message box that comes up with its default button, after
// running whileShown once the box is up. Records each box's text and informative text.
class AlertCloser : public QObject {
public:
    explicit AlertCloser(std::function<void()> whileShown = {});

    int count() const { return static_cast<int>(mTexts.size()); }
    const QStringList& texts() const { return mTexts; }
    const QStringList& informativeTexts() const { return mInformativeTexts; }

private:
    void poll();

    QTimer mTimer;
    QMessageBox* mCurrent = nullptr;
    std::function<void()> mWhileShown;
    QStringList mTexts;
    QStringList mInformativeTexts;
};

} // namespace perch::test
