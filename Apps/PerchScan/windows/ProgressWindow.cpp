/*
 * Shows the progress of a scan and passes on the wish to cancel it; startJob() resets the window
 * for each job, and showProgress() then updates it.
 */
#include "PerchScan/windows/ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), mTitle(new QLabel(this)), mPage(new QLabel(this)),
      mBar(new QProgressBar(this)), mCancel(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Scanning – PerchScan"));
    QFont bold = mTitle->font();
    bold.setBold(true);
    mTitle->setFont(bold);
    mBar->setRange(0, 100);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mTitle);
    layout->addWidget(mPage);
    layout->addWidget(mBar);
    layout->addWidget(mCancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    connect(mCancel, &QPushButton::clicked, this, [this] {
        // The disabled button doubles as the mark that a cancel is under way, until startJob()
        // enables it again.
        mCancel->setEnabled(false);
        mPage->setText(tr("Cancelling; the pages scanned so far are kept…"));
        emit cancelRequested();
    });
}

void ProgressWindow::startJob(const QString& title) {
    mTitle->setText(title);
    mPage->setText(tr("Preparing the scanner…"));
    mBar->setValue(0);
    mCancel->setEnabled(true);
}

void ProgressWindow::showProgress(int page, int percent) {
    // Progress still arriving after a cancel would overwrite the cancelling message, so it is
    // dropped.
    if (!mCancel->isEnabled())
        return;
    mPage->setText(tr("Scanning page %1").arg(page));
    mBar->setValue(percent);
}
