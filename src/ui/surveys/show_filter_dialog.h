#pragma once

#include "core/breakdown.h"
#include "core/survey_filter.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QList>

#include <array>
#include <optional>

class QPushButton;

// The filter dialog of the project screen. It works on copies of the filter it is given; "Aplicar" hands the
// copies back, "Cancelar" or closing it in any other way gives nothing.
// The project's group fields are offered with their values (fields of free text are not).
QCoro::Task<std::optional<SurveyFilter>> showFilterDialog(QWidget *parent, SurveyFilter current,
                                                          QList<GroupFieldInfo> groupFields = {});

// The dates the picker offers.
inline const QDate kFirstFilterDate {2020, 1, 1};
inline const QDate kLastFilterDate {2100, 1, 1};

// Shown by showFilterDialog; public so its parts can be found by name.
class SurveyFilterDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyFilterDialog)

public:
    SurveyFilterDialog(QWidget *parent, const SurveyFilter &filter, const QList<GroupFieldInfo> &groupFields = {});

    const SurveyFilter &working() const { return m_working; }

private:
    void toggleIsi(int isi, bool on);
    void toggleGroupValue(const QString &field, const QString &value, bool on);
    void showDates();
    QCoro::Task<> pickDate(bool start);

    SurveyFilter m_working;
    std::array<QPushButton *, 6> m_chips {};
    QPushButton *m_start = nullptr;
    QPushButton *m_end = nullptr;
};

// A calendar limited to kFirstFilterDate..kLastFilterDate, and to earliest..latest when given, that opens on the
// given day (today when absent, brought within the limits).
// Gives the chosen day, or nothing when closed without a choice.
QCoro::Task<std::optional<QDate>> pickFilterDate(QWidget *parent, std::optional<QDate> current,
                                                 std::optional<QDate> earliest = {}, std::optional<QDate> latest = {});
