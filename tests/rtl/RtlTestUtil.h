// Regional settings for the rtl tests: the program's Brazilian default and a
// point-decimal setting, plus a guard that puts the process-wide settings back.
#pragma once

#include "rtl/SysUtils.h"

inline TFormatSettings PointSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.DateSeparator = u'-';
    s.TimeSeparator = u':';
    s.ShortDateFormat = QStringLiteral("mm/dd/yyyy");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const TFormatSettings& settings)
        : m_saved(FormatSettings)
    {
        FormatSettings = settings;
    }
    ~ScopedFormatSettings() { FormatSettings = m_saved; }
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    TFormatSettings m_saved;
};
