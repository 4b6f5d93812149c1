#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The window shown while a job scans: the job, the page being read, how much of it, and Cancel.
class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);

    void startJob(const QString& title);
    void showProgress(int page, int percent);

signals:
    void cancelRequested();

private:
    QLabel* mTitle;
    QLabel* mPage;
    QProgressBar* mBar;
    QPushButton* mCancel;
};
