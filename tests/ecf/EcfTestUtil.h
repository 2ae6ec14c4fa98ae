// Shared pieces of the fiscal printer tests: a temporary executable folder and a
// guard for the regional settings.
#pragma once

#include "rtl/SysUtils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points the executable's folder at a fresh temporary folder while it lives.
class TempExeDir {
public:
    TempExeDir()
    {
        EXPECT_TRUE(m_dir.isValid());
        SetExeDir(m_dir.path());
    }
    ~TempExeDir() { SetExeDir(QString()); }
    TempExeDir(const TempExeDir&) = delete;
    TempExeDir& operator=(const TempExeDir&) = delete;

    QString Path(const QString& name) const { return ExeDir() + name; }

private:
    QTemporaryDir m_dir;
};

class ScopedRegionalSettings {
public:
    explicit ScopedRegionalSettings(const TFormatSettings& settings)
        : m_saved(FormatSettings)
    {
        FormatSettings = settings;
    }
    ~ScopedRegionalSettings() { FormatSettings = m_saved; }
    ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
    ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

private:
    TFormatSettings m_saved;
};
