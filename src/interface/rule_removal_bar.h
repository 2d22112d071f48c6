#pragma once

#include <chrono>

#include <QTimer>

#include "interface/kit/surface.h"

class QLabel;

namespace korvis::ui {

class BarButton;

// The rules sheet's line about removing one of the user's rules: it asks first, and once the
// rule is gone offers to undo that for a while. It only tells and asks; the sheet changes the
// rules. Hidden while there is nothing to say.
class RuleRemovalBar : public Surface
{
    Q_OBJECT

public:
    // How long Undo is offered, and a failure shown.
    static constexpr std::chrono::milliseconds defaultOfferTime = std::chrono::seconds(20);

    explicit RuleRemovalBar(QWidget *parent = nullptr);

    // The window keeps the default; a test shortens it to see the offer end.
    void setOfferTime(std::chrono::milliseconds time);

    // "Remove “title” from your rules?" with Cancel and Remove.
    void ask(const QString &title);
    // "Removed “title” from your rules." with Undo, until the offer time passes.
    void showRemoved(const QString &title);
    // Why the rules could not be changed, until the offer time passes; with Undo still on offer
    // when it was the undoing that failed.
    void showFailure(const QString &message, bool undoable);
    void dismiss();
    // Remove and Undo wait while the model cannot take a change of the rules.
    void setActionsEnabled(bool enabled);

    // Its text goes by the object name "removalText"; the bar is "removalBar".

signals:
    void removeConfirmed();
    void undoRequested();

private:
    enum class State { hidden, asking, removed, failed };

    void enter(State state, const QString &text, bool undoable = false);
    void restyle();

    State m_state = State::hidden;
    QLabel *m_text;
    BarButton *m_cancel;
    BarButton *m_remove;
    BarButton *m_undo;
    BarButton *m_dismiss;
    QTimer m_offer;
};

} // namespace korvis::ui
