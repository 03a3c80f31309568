// Today's date, passed in so that tests can stand on any day of the calendar.
#pragma once

#include <QDate>

namespace quelvar {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

class SystemClock final : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
};

} // namespace quelvar
