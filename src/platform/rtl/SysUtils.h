// The platform's system routines: exceptions, regional settings, number and date
// text conversions, the clock, and the file and path helpers beside the executable.
#pragma once

#include "rtl/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <exception>

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

// Base of every error the program raises and shows; Message() is what the user sees.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& Message() const { return m_message; }
    void SetMessage(const QString& message);
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Text that is not a number, date or time in the expected form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The silent exception: it cancels an operation and is never shown.
class EAbort : public Exception {
public:
    EAbort()
        : Exception(QStringLiteral("Operation aborted"))
    {
    }
    using Exception::Exception;
};

// A file could not be read or written.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

// ---------------------------------------------------------------------------
// Regional settings
// ---------------------------------------------------------------------------

// The user's regional formats. Every conversion below reads the process-wide
// FormatSettings unless it is handed its own; the process locale is never used.
struct TFormatSettings {
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    // A two-digit year is placed within this many years before the current one.
    int TwoDigitYearCenturyWindow = 50;

    // The Brazilian settings the program is used with (the defaults above).
    static TFormatSettings PtBR() { return TFormatSettings(); }
};

// The current settings; tests replace them (and put them back) freely.
extern TFormatSettings FormatSettings;

// ---------------------------------------------------------------------------
// Numbers as text
// ---------------------------------------------------------------------------

// A double as decimal digits: value = 0.Digits x 10^Exponent, at most `precision`
// significant digits, trailing zeros removed. Zero has no digits.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    bool Nan = false;
    bool Infinite = false;
    QByteArray Digits;
};
TFloatRec FloatToDecimal(double value, int precision = 15);

QString IntToStr(qint64 value);

// General format: 15 significant digits, shortest form, no thousands separator.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);

// Mask formatting: 0 digit or zero, # digit or nothing, . decimal separator,
// , thousands grouping, quoted literals, up to three ';' sections.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);

// What FormatFloat writes for the plain mask of `casas` decimals ("0.00" is 2) without
// the minus and the decimal separator: the integer digits (at least one) and then the
// decimals, into `saida` (room for kFormatFloatDigitos characters); returns how many.
// `negativo` tells whether FormatFloat puts a minus before them. Only for the values
// FormatFloat writes with the mask: finite and below 1e18 in magnitude.
constexpr int kFormatFloatDigitos = 40;
int FormatFloatDigitos(double value, int casas, char* saida, bool& negativo);

// Strict conversions; bad text raises EConvertError with the platform's message.
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int defaultValue);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);

double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
double StrToFloatDef(const QString& text, double defaultValue);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);

// ---------------------------------------------------------------------------
// Dates and times as text
// ---------------------------------------------------------------------------

// Letters: d dd ddddd, m mm (minutes right after h/hh), yy yyyy, h hh, n nn, s ss,
// z zzz, c t tt; '/' and ':' become the separators; "..." and '...' are literals.
QString FormatDateTime(const QString& format, TDateTime value);
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings);

QString DateToStr(TDateTime value);
QString DateToStr(TDateTime value, const TFormatSettings& settings);
QString TimeToStr(TDateTime value);
QString TimeToStr(TDateTime value, const TFormatSettings& settings);
// Short date, then a blank and the long time unless the time is exactly midnight.
QString DateTimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Date in the short date order (day and month alone take the current year), time
// as h:n[:s[.z]]; bad text raises EConvertError.
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
TDateTime StrToTime(const QString& text);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings);
TDateTime StrToDateTime(const QString& text);
TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings);
bool TryStrToDate(
    const QString& text, TDateTime& value, const TFormatSettings& settings = FormatSettings);
bool TryStrToTime(
    const QString& text, TDateTime& value, const TFormatSettings& settings = FormatSettings);
bool TryStrToDateTime(
    const QString& text, TDateTime& value, const TFormatSettings& settings = FormatSettings);

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

// Trim removes blanks and control characters (everything up to ' ').
QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);
// UpperCase/LowerCase change only a-z/A-Z; AnsiUpperCase changes accented letters too.
QString UpperCase(const QString& text);
QString LowerCase(const QString& text);
QString AnsiUpperCase(const QString& text);

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

// Where "now" comes from; tests install a fake one.
class IClock {
public:
    virtual ~IClock() = default;
    virtual TDateTime Now() const = 0;
    // Waits that long; the system clock really sleeps.
    virtual void Sleep(unsigned long milliseconds);
};

// nullptr puts the system clock back.
void SetClock(IClock* clock);
IClock* Clock();

TDateTime Now();
TDateTime Date(); // today, no time part
TDateTime Time(); // time of day, no date part
// Waits through the clock in use.
void Sleep(unsigned long milliseconds);

// ---------------------------------------------------------------------------
// Files and paths
// ---------------------------------------------------------------------------

// The executable's folder with a trailing separator (the platform's
// ExtractFilePath(Application.ExeName)); tests point it elsewhere, empty restores it.
QString ExeDir();
void SetExeDir(const QString& folder);
// A Windows-style path relative to the executable's folder ("Dados\DADOS.GDB") with
// the native separator; an absolute path is returned with its separators converted.
QString ExePath(const QString& windowsRelative);

bool FileExists(const QString& fileName);
bool DeleteFile(const QString& fileName);
// Gives the file its new name (another folder of the same disk too); false, changing
// nothing, when the file is missing or a file of the new name exists already.
bool RenameFile(const QString& oldName, const QString& newName);
// Copies the file; an existing target is replaced unless `failIfExists`. False when the
// copy could not be made (a replaced target is then gone).
bool CopyFile(const QString& existingName, const QString& newName, bool failIfExists);
// How a started program shows its window (the platform's values).
enum TShowWindow : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMAXIMIZED = 3 };
// Starts the program `fileName` (no arguments) on its own, not waiting for it and not
// ending with this one. False when it could not be started. The window state is the
// program's own business here.
bool WinExec(const QString& fileName, int cmdShow);
bool DirectoryExists(const QString& folder);
bool ForceDirectories(const QString& folder);
// Both '/' and '\' separate folders here.
QString ExtractFileName(const QString& fileName);
QString ExtractFilePath(const QString& fileName);
QString ExtractFileExt(const QString& fileName);
QString ChangeFileExt(const QString& fileName, const QString& extension);
QString IncludeTrailingPathDelimiter(const QString& folder);
