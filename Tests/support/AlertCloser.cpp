#include "AlertCloser.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace perch::test {

AlertCloser::AlertCloser(std::function<void()> whileShown) : mWhileShown(std::move(whileShown)) {
    connect(&mTimer, &QTimer::timeout, this, &AlertCloser::poll);
    mTimer.start(20);
}

void AlertCloser::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == mCurrent)
        return;
    mTexts.append(box->text());
    mInformativeTexts.append(box->informativeText());
    QMessageBox* outer = mCurrent;
    mCurrent = box;
    // A box that comes up while whileShown runs is answered too, without running it again.
    if (mWhileShown && !outer)
        mWhileShown();
    if (QAbstractButton* button = box->defaultButton())
        button->click();
    else
        box->reject();
    mCurrent = outer;
}

} // namespace perch::test
