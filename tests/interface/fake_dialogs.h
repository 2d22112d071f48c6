#pragma once

#include <deque>
#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "interface/native_dialogs.h"

namespace korvis::testing {

// Answers the platform's dialogs for a test: each question takes the next queued answer, or
// is cancelled when none is left, and every question is recorded.
class FakeDialogs : public ui::NativeDialogs
{
public:
    struct DateQuestion
    {
        QDate initial;
        QDate first;
        QDate last;
    };

    std::optional<QString> chooseFolder(QWidget *) override
    {
        ++folderQuestions;
        return next(folderAnswers);
    }

    std::optional<QString> chooseDatabaseFile(QWidget *) override
    {
        ++databaseFileQuestions;
        return next(databaseFileAnswers);
    }

    std::optional<QString> chooseSaveLocation(QWidget *, const QString &suggestedName) override
    {
        saveQuestions.append(suggestedName);
        return next(saveAnswers);
    }

    std::optional<QDate> pickDate(QWidget *, QDate initial, QDate first, QDate last) override
    {
        dateQuestions.append({initial, first, last});
        return next(dateAnswers);
    }

    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<QString>> databaseFileAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QDate>> dateAnswers;

    int folderQuestions = 0;
    int databaseFileQuestions = 0;
    QStringList saveQuestions; // the suggested file names
    QList<DateQuestion> dateQuestions;

private:
    template<typename Answer>
    static std::optional<Answer> next(std::deque<std::optional<Answer>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        // Swapped out rather than copied: GCC 12 sees a copied optional<QString> as perhaps
        // uninitialised.
        std::optional<Answer> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

} // namespace korvis::testing
