#pragma once

#include <QAbstractButton>
#include <QString>

#include "app/backup_list.h"

class QLabel;

namespace korvis::ui {

class ParagraphLabel;

// One device backup in the backup sheet's list: a lock for an encrypted one, the device's
// name, model and what sets the backup apart, the date it was made, and, when it cannot be
// read, why. Clicked like a button; the sheet decides what a click does. Follows the
// appearance by itself.
class BackupRow : public QAbstractButton
{
    Q_OBJECT

public:
    // `reason`: why the backup cannot be used; empty when it may be, and then the backup's
    // warnings are shown in its place.
    BackupRow(backup::DeviceBackup backup, const QString &reason, QWidget *parent = nullptr);

    const backup::DeviceBackup &backup() const { return m_backup; }
    QString name() const;
    QString details() const;
    QString date() const;
    // Empty when there is none.
    QString reason() const;
    // The backup's warnings as shown, one paragraph; empty when none is shown.
    QString warnings() const;
    bool showsLock() const { return m_backup.encrypted; }

    // As `reason` of the constructor.
    void setReason(const QString &reason);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    void restyle();

    backup::DeviceBackup m_backup;
    QLabel *m_name;
    QLabel *m_details;
    QLabel *m_date;
    // Under the details, with the gap above them; one of the two at most is shown.
    QWidget *m_reasonBox;
    ParagraphLabel *m_reason;
    QWidget *m_warningsBox;
    ParagraphLabel *m_warnings;
    bool m_selected = false;
};

} // namespace korvis::ui
