#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace korvis::ui {

// A centred explanation with a title, a text and optional action buttons, shown where a
// pane has nothing to list.
class EmptyPane : public QWidget
{
    Q_OBJECT

public:
    EmptyPane(const QString &title, const QString &body, const QList<QWidget *> &actions = {},
              QWidget *parent = nullptr);

    QString title() const;
    QString body() const;
    void setBody(const QString &body);

private:
    // Follows the appearance by itself.
    void restyle();

    QLabel *m_title;
    QLabel *m_body;
};

} // namespace korvis::ui
