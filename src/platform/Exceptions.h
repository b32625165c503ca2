// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

// The class library's exception family: every error that the application's error box
// reports derives from Exception and carries a wide-text message.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Text that is not an integer where one is required.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// The profile file could not be read or replaced.
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};
