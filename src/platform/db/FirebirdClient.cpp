// The Firebird client library's C++ interface behind the data layer: handles with
// owners, the engine's messages as exceptions, statements and the value coding.
#include "db/FirebirdClient.h"

#include "db/ErroConexao.h"
#include "rtl/Win1252.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace fbclient {

namespace {

// ISC_DATE counts days from 17/11/1858; TDateTime from 30/12/1899.
constexpr int kIscDateOffset = 15018;
// 24 x 60 x 60 seconds of 10000 ticks each.
constexpr qint64 kTicksPerDay = 864000000; // ISC_TIME counts 1/10000 s

// Uses memcpy because a field's offset in a message buffer need not suit T's alignment. Neither
// Put nor Get checks bounds: the offset has to come from the metadata the buffer was sized with.
template <typename T> void Put(unsigned char* buffer, unsigned offset, T value)
{
    std::memcpy(buffer + offset, &value, sizeof(T));
}

template <typename T> T Get(const unsigned char* buffer, unsigned offset)
{
    T value;
    std::memcpy(&value, buffer + offset, sizeof(T));
    return value;
}

// Turns the platform's day number into the engine's pair. Noon on 30/12/1899 is 0.5, which gives
// date 15018 and time 432000000.
void SplitDateTime(double days, ISC_DATE& date, ISC_TIME& time)
{
    const TDateTime dt(days);
    qint64 d = static_cast<qint64>(dt.DatePart());
    qint64 ticks = std::llround(dt.TimePart() * kTicksPerDay);
    // Rounding can reach a full day for a time less than half a tick before midnight. The engine's
    // time must stay below 864000000, so the value carries over to 0 ticks of the next day.
    if (ticks >= kTicksPerDay) {
        ticks -= kTicksPerDay;
        d += 1;
    }
    date = static_cast<ISC_DATE>(d + kIscDateOffset);
    time = static_cast<ISC_TIME>(ticks);
}

double JoinDateTime(ISC_DATE date, ISC_TIME time)
{
    const double d = double(date) - kIscDateOffset;
    const double t = double(time) / double(kTicksPerDay);
    // The platform keeps the time as a positive fraction also before 1899.
    return d >= 0 ? d + t : d - t;
}

// Reads the whole blob into memory, asking for segments until the engine reports neither a full
// nor a partial one.
QByteArray ReadBlob(IAttachment* attachment, ITransaction* transaction, ISC_QUAD id)
{
    Status status;
    IBlob* blob = attachment->openBlob(&status, transaction, &id, 0, nullptr);
    QByteArray data;
    try {
        char buffer[32768];
        for (;;) {
            unsigned length = 0;
            const int rc = blob->getSegment(&status, sizeof buffer, buffer, &length);
            // RESULT_SEGMENT means the segment was longer than the buffer: these bytes count, and
            // the next call returns more of it.
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                data.append(buffer, length);
            else
                break;
        }
        // A successful close also gives up the interface, so release is called only when something
        // threw.
        blob->close(&status);
    } catch (...) {
        blob->release();
        throw;
    }
    return data;
}

// Creates a blob and returns its id, which the caller stores in the parameter message. Empty data
// writes no segment yet still yields a blob, so an empty value stays distinct from null.
ISC_QUAD WriteBlob(IAttachment* attachment, ITransaction* transaction, const QByteArray& data)
{
    Status status;
    ISC_QUAD id {};
    IBlob* blob = attachment->createBlob(&status, transaction, &id, 0, nullptr);
    try {
        // Cut into pieces because a segment's length is limited to 16 bits; 70000 bytes go as
        // 32768, 32768 and 4464.
        for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
            const unsigned length
                = static_cast<unsigned>(std::min<qsizetype>(32768, data.size() - pos));
            blob->putSegment(&status, length, data.constData() + pos);
        }
        // Closing completes the blob in the engine, so the id is handed out only after it.
        blob->close(&status);
    } catch (...) {
        blob->release();
        throw;
    }
    return id;
}

} // namespace

IMaster* Master()
{
    // Fetched on the first call; a local static is initialised just once even with several
    // threads. The helpers here borrow this pointer and do not release it.
    static IMaster* master = fb_get_master_interface();
    return master;
}

// Wraps the bytes without copying them, so data has to stay valid until the conversion returns.
// Row decoding uses it to read texts straight from the fetch buffer.
QString FromWin1252Raw(const char* data, int length)
{
    return ::FromWin1252(QByteArray::fromRawData(data, length));
}

QString StatusText(const IStatus* status)
{
    // The formatter fills the whole buffer, without a closing NUL, when the text does not
    // fit (a long file name in an I/O error), and says so by returning the buffer's size:
    // only the length it returns is read, and a text that filled the buffer is formatted
    // again into a larger one, so the reason on the last lines is not lost.
    IUtil* util = Master()->getUtilInterface();
    QByteArray buffer(2048, Qt::Uninitialized);
    // Doubling from 2048 ends here, at 1 MiB; a text that still fills the buffer is then used cut
    // short instead of growing without end.
    constexpr qsizetype kLimite = 1 << 20;
    for (;;) {
        const unsigned tamanho = static_cast<unsigned>(buffer.size());
        const unsigned escrito
            = util->formatStatus(buffer.data(), tamanho, const_cast<IStatus*>(status));
        if (escrito < tamanho || buffer.size() >= kLimite) {
            // Limits the reported length to the buffer, then stops at the first NUL, so bytes
            // beyond the text are not converted.
            qsizetype fim = std::min<qsizetype>(escrito, buffer.size());
            if (const void* nul = std::memchr(buffer.constData(), 0, std::size_t(fim)))
                fim = static_cast<const char*>(nul) - buffer.constData();
            buffer.truncate(fim);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return ::FromWin1252(buffer).trimmed();
}

// Walks the engine's status vector, a run of argument types and values ended by isc_arg_end, and
// lets the first code it recognises decide. Unknown codes are passed over, because a general code
// can come before the specific one.
ErrorKind KindOf(const IStatus* status)
{
    const intptr_t* p = const_cast<IStatus*>(status)->getErrors();
    while (p && *p != isc_arg_end) {
        const intptr_t type = *p++;
        // This argument takes three slots instead of two. Skipping only one would read the text
        // pointer as an argument type and lose step with the vector.
        if (type == isc_arg_cstring) {
            p += 2; // length, then the text
            continue;
        }
        const intptr_t code = *p++;
        // Only isc_arg_gds values are error codes; a plain number argument could equal one of the
        // codes below by chance.
        if (type != isc_arg_gds)
            continue;
        switch (code) {
        // These four all mean that another transaction stood in the way, so callers get one kind
        // for them.
        case isc_deadlock:
        case isc_update_conflict:
        case isc_lock_conflict:
        case isc_lock_timeout:
            return ErrorKind::Conflict;
        case isc_unique_key_violation:
        case isc_no_dup:
            return ErrorKind::Duplicate;
        default:
            break;
        }
    }
    return ErrorKind::Other;
}

bool IsConflict(const IStatus* status)
{
    return KindOf(status) == ErrorKind::Conflict;
}

// Each path throws, and functions such as Plan and StartTransaction count on it: they have no
// return after the error is raised.
void Throw(const QString& message, ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Conflict:
        throw EDatabaseConflict(message);
    case ErrorKind::Duplicate:
        throw EDatabaseDuplicate(message);
    default:
        throw EDatabaseError(message);
    }
}

// Carries the text and the kind over to the data layer's own exceptions, so callers need not catch
// Firebird types.
void Raise(const FbException& error)
{
    Throw(StatusText(error.getStatus()), KindOf(error.getStatus()));
}

namespace {

// Why an attachment was refused, from the engine's codes (the texts are English).
EDatabaseConnect::TMotivo MotivoConexao(const IStatus* status)
{
    using TMotivo = EDatabaseConnect::TMotivo;
    // Outro stands unless a known code turns up. An open error or a network error is only noted
    // and the walk goes on, since a later code can be more exact: isc_io_open_err followed by
    // isc_already_opened ends as EmUso.
    TMotivo motivo = TMotivo::Outro;
    const intptr_t* p = const_cast<IStatus*>(status)->getErrors();
    while (p && *p != isc_arg_end) {
        const intptr_t type = *p++;
        if (type == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const intptr_t code = *p++;
        if (type != isc_arg_gds)
            continue;
        switch (code) {
        case isc_already_opened:
            return TMotivo::EmUso;
        case isc_io_open_err:
            motivo = TMotivo::ArquivoInexistente;
            break;
        case isc_login:
            return TMotivo::Login;
        case isc_network_error:
            motivo = TMotivo::Rede;
            break;
        default:
            break;
        }
    }
    return motivo;
}

// The caller owns the returned builder and has to dispose of it; if filling it fails, it is
// disposed of here.
IXpbBuilder* ConnectionDpb(Status& status, const QString& user, const QString& password)
{
    IXpbBuilder* dpb
        = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    try {
        // An empty name or password is left out of the block, not sent as an empty string.
        if (!user.isEmpty())
            dpb->insertString(&status, isc_dpb_user_name, ToWin1252(user).constData());
        if (!password.isEmpty())
            dpb->insertString(&status, isc_dpb_password, ToWin1252(password).constData());
        // Sets the connection's character set, so texts are exchanged in the encoding that
        // ToWin1252 and FromWin1252 work with.
        dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1252");
    } catch (...) {
        dpb->dispose();
        throw;
    }
    return dpb;
}

} // namespace

// The inner handler gives up the builder and the provider on a failure, the outer one translates
// the error. Conflict and duplicate kinds keep their usual exceptions; other engine errors become
// EDatabaseConnect with a reason for the user.
IAttachment* Attach(const QString& database, const QString& user, const QString& password)
{
    try {
        Status status;
        IXpbBuilder* dpb = ConnectionDpb(status, user, password);
        IProvider* provider = Master()->getDispatcher();
        IAttachment* attachment = nullptr;
        try {
            attachment = provider->attachDatabase(&status, ToWin1252(database).constData(),
                dpb->getBufferLength(&status), dpb->getBuffer(&status));
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        // The attachment stands by itself, so the parameter block and the provider can go once it
        // exists.
        dpb->dispose();
        provider->release();
        return attachment;
    } catch (const FbException& e) {
        if (KindOf(e.getStatus()) != ErrorKind::Other)
            Raise(e);
        throw EDatabaseConnect(StatusText(e.getStatus()), MotivoConexao(e.getStatus()));
    }
}

// Creates the database and leaves it closed; a caller that wants to use it attaches afterwards.
// Engine errors come through Raise, without the TMotivo that Attach gives.
void CreateDatabase(const QString& database, const QString& user, const QString& password)
{
    try {
        Status status;
        IXpbBuilder* dpb = ConnectionDpb(status, user, password);
        IProvider* provider = Master()->getDispatcher();
        try {
            // Makes WIN1252 the default for the new database's text columns, the same set the
            // connection uses, so their texts need no conversion between the two.
            dpb->insertString(&status, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
            dpb->insertInt(&status, isc_dpb_page_size, 8192);
            IAttachment* attachment
                = provider->createDatabase(&status, ToWin1252(database).constData(),
                    dpb->getBufferLength(&status), dpb->getBuffer(&status));
            // createDatabase returns an open attachment, which would keep hold of the new
            // database.
            attachment->detach(&status);
        } catch (...) {
            dpb->dispose();
            provider->release();
            throw;
        }
        dpb->dispose();
        provider->release();
    } catch (const FbException& e) {
        Raise(e);
    }
}

ITransaction* StartTransaction(IAttachment* attachment)
{
    try {
        Status status;
        IXpbBuilder* tpb
            = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        ITransaction* transaction = nullptr;
        try {
            // Read committed with record versions: a statement sees committed data, and a row that
            // another transaction is changing is read in its last committed version instead of
            // blocking.
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, isc_tpb_rec_version);
            // A write that meets another transaction's uncommitted change waits for it to end
            // instead of failing at once; a conflict can still be reported after the wait.
            tpb->insertTag(&status, isc_tpb_wait);
            tpb->insertTag(&status, isc_tpb_write);
            transaction = attachment->startTransaction(
                &status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return transaction;
    } catch (const FbException& e) {
        Raise(e);
    }
}

TFieldType MapColumnType(unsigned sqlType, int subType, int scale)
{
    // The low bit only says that the column is nullable.
    switch (sqlType & ~1u) {
    case SQL_VARYING:
        return ftString;
    case SQL_TEXT:
        return ftFixedChar;
    case SQL_SHORT:
        // A plain integer column has neither scale nor subtype. NUMERIC and DECIMAL carry a
        // nonzero subtype even without decimals, so NUMERIC(9,0) becomes ftFMTBcd, not ftInteger.
        return (scale != 0 || subType != 0) ? ftFMTBcd : ftSmallint;
    case SQL_LONG:
        return (scale != 0 || subType != 0) ? ftFMTBcd : ftInteger;
    case SQL_INT64:
        return (scale != 0 || subType != 0) ? ftFMTBcd : ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ftFloat;
    case SQL_TYPE_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
        return ftTime;
    case SQL_TIMESTAMP:
        return ftTimeStamp;
    case SQL_BLOB:
        // Subtype 1 is the engine's text blob; other subtypes are kept as bytes.
        return subType == 1 ? ftMemo : ftBlob;
    case SQL_BOOLEAN:
        return ftBoolean;
    default:
        return ftUnknown;
    }
}

// ---------------------------------------------------------------------------
// Statement
// ---------------------------------------------------------------------------

Statement::Statement(IAttachment* attachment, ITransaction* transaction, const QString& sql)
    : m_attachment(attachment)
{
    try {
        Status status;
        // The metadata is fetched along with the prepare, which spares the queries below further
        // trips to the server.
        m_statement = attachment->prepare(&status, transaction, 0, ToWin1252(sql).constData(),
            kDialect, IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_statement->getType(&status);
        // Decides in Execute between opening a cursor and running the statement outright.
        m_select = m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
        m_input = m_statement->getInputMetadata(&status);
        m_output = m_statement->getOutputMetadata(&status);
        m_inputCount = m_input->getCount(&status);
    } catch (const FbException& e) {
        QString message = StatusText(e.getStatus());
        const ErrorKind kind = KindOf(e.getStatus());
        if (m_input)
            m_input->release();
        if (m_statement)
            m_statement->release();
        m_input = nullptr;
        m_statement = nullptr;
        Throw(message, kind);
    }
}

Statement::~Statement()
{
    if (m_input)
        m_input->release();
    if (m_output)
        m_output->release();
    if (m_statement) {
        // A destructor must not throw, so a failed free is swallowed. A successful free gives up
        // the interface; after a failure release has to do it.
        try {
            Status status;
            m_statement->free(&status);
        } catch (const FbException&) {
            m_statement->release();
        }
    }
}

// True for queries, data changes and procedure calls. Every other type, DDL included, falls to
// false until it is added here on purpose.
bool Statement::Reusable() const
{
    switch (m_type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    default:
        return false;
    }
}

bool Statement::IsDdl() const
{
    return m_type == isc_info_sql_stmt_ddl;
}

QString Statement::Plan() const
{
    try {
        Status status;
        // false asks for the short plan, not the detailed one. A null plan becomes an empty
        // string.
        const char* plan = m_statement->getPlan(&status, false);
        return plan ? FromWin1252(QByteArray(plan)).trimmed() : QString();
    } catch (const FbException& e) {
        Raise(e);
    }
}

// Describes the output columns from the prepared metadata alone, so it needs neither a transaction
// nor an execution.
std::vector<TFieldDef> Statement::OutputDefs() const
{
    std::vector<TFieldDef> defs;
    try {
        Status status;
        const unsigned count = m_output->getCount(&status);
        for (unsigned i = 0; i < count; ++i) {
            TFieldDef def;
            def.Name = FromWin1252(QByteArray(m_output->getAlias(&status, i)));
            if (def.Name.isEmpty())
                def.Name = FromWin1252(QByteArray(m_output->getField(&status, i)));
            const unsigned sqlType = m_output->getType(&status, i);
            const int subType = m_output->getSubType(&status, i);
            const int scale = m_output->getScale(&status, i);
            def.DataType = MapColumnType(sqlType, subType, scale);
            const unsigned length = m_output->getLength(&status, i);
            if (def.DataType == ftString || def.DataType == ftFixedChar) {
                // Only the low byte names the character set; the byte above it carries the
                // collation. An 80-byte UTF8 column gets Size 20.
                const unsigned charSet = m_output->getCharSet(&status, i) & 0xFF;
                // Length in bytes; UTF8 columns take up to four per character.
                def.Size = static_cast<int>(
                    charSet == 4 ? length / 4 : (charSet == 3 ? length / 3 : length));
            } else if (def.DataType == ftFMTBcd) {
                // The engine gives decimals as a negative power of ten: scale -2 becomes Size 2.
                def.Size = -scale;
                // Precision follows the storage width, not the declaration: NUMERIC(7,2) is held
                // in SQL_LONG and reports 9.
                def.Precision
                    = (sqlType & ~1u) == SQL_SHORT ? 4 : ((sqlType & ~1u) == SQL_LONG ? 9 : 18);
            }
            def.Required = !m_output->isNullable(&status, i);
            // Table and column come from the source, not from the alias, so a column renamed in
            // the query can still be traced.
            def.Origin.Table = FromWin1252(QByteArray(m_output->getRelation(&status, i))).trimmed();
            def.Origin.Column = FromWin1252(QByteArray(m_output->getField(&status, i))).trimmed();
            defs.push_back(std::move(def));
        }
    } catch (const FbException& e) {
        Raise(e);
    }
    return defs;
}

// Collects the rows in result. Defs is replaced but Rows is appended to, so a caller reusing a
// ResultSet has to clear the old rows itself. With no result the statement runs and its rows are
// not read.
qint64 Statement::Execute(
    ITransaction* transaction, const std::vector<BoundValue>& values, ResultSet* result)
{
    if (!result)
        return Execute(transaction, values, nullptr, RowHandler());
    return Execute(transaction, values, &result->Defs, [result](std::vector<TFieldValue>& row) {
        // The row is built anew for each call, so its contents can be moved out; returning true
        // asks for the next one.
        result->Rows.push_back(std::move(row));
        return true;
    });
}

namespace {
// Closes a cursor whose read ended early (the handler stopped or raised): closing
// frees it in the engine at once, so the statement can open again in the same
// transaction. A cursor that will not close is let go.
void CloseQuietly(IResultSet* cursor)
{
    // This wrapper records errors instead of throwing. The function runs inside catch blocks,
    // where a second exception would replace the one being reported.
    CheckStatusWrapper status(Master()->getStatus());
    cursor->close(&status);
    if (status.getState() & IStatus::STATE_ERRORS)
        cursor->release();
    status.dispose();
}

// Clears the statement's reading flag however the read ends.
struct ReadingGuard {
    // A reference, so the destructor clears the statement's own m_reading, also when the handler
    // throws.
    bool& flag;
    ~ReadingGuard() { flag = false; }
};
} // namespace

// Builds an input message shaped after the given values, fills it, executes or opens a cursor,
// then passes each decoded row to the handler. Returns the affected record count, which stays 0
// for a select. Without a handler no row is decoded. The handler may throw: the cursor and the
// input metadata are given up before the exception goes on.
qint64 Statement::Execute(ITransaction* transaction, const std::vector<BoundValue>& values,
    std::vector<TFieldDef>* defs, const RowHandler& handler)
{
    // A handler that executes this same statement would open a second cursor on it while the first
    // is being read.
    if (m_reading)
        throw EDatabaseError(QStringLiteral("The statement is still reading its rows"));
    // Both loops below index values up to m_inputCount, so the sizes have to agree first.
    if (values.size() != m_inputCount)
        throw EDatabaseError(QStringLiteral("The statement takes %1 parameters, %2 given")
                                 .arg(m_inputCount)
                                 .arg(values.size()));
    IMessageMetadata* inMeta = nullptr;
    IResultSet* cursor = nullptr;
    qint64 affected = 0;
    try {
        Status status;
        // The input message takes each value in its own type; the engine converts
        // to the column's type (and checks lengths and ranges) itself.
        std::vector<unsigned char> inBuffer;
        // Converted texts are kept between the two passes: the first needs their byte length to
        // size the message, the second copies the bytes.
        std::vector<QByteArray> texts(m_inputCount);
        if (m_inputCount > 0) {
            // Starts from the described parameters, so an entry left untouched keeps its described
            // type.
            IMetadataBuilder* builder = m_input->getBuilder(&status);
            try {
                for (unsigned i = 0; i < m_inputCount; ++i) {
                    const BoundValue& bv = values[i];
                    const unsigned described = m_input->getType(&status, i) & ~1u;
                    const TFieldValue& v = bv.Value;
                    // A null has no value to type; the flag set in the second pass is enough.
                    if (std::holds_alternative<std::monostate>(v))
                        continue;
                    // Stays SQL_BLOB, because the message will carry the id of a blob written in
                    // the second pass, not the data.
                    if (described == SQL_BLOB
                        && (std::holds_alternative<QString>(v)
                            || std::holds_alternative<QByteArray>(v)))
                        continue;
                    unsigned type = 0, length = 0;
                    int scale = 0;
                    unsigned charSet = 0;
                    if (auto* i64 = std::get_if<qint64>(&v)) {
                        (void)i64;
                        // Goes as a boolean only when both sides are boolean; otherwise the number
                        // is sent as a 64-bit integer.
                        if (bv.Type == ftBoolean && described == SQL_BOOLEAN) {
                            type = SQL_BOOLEAN;
                            length = 1;
                        } else {
                            type = SQL_INT64;
                            length = 8;
                        }
                    } else if (std::holds_alternative<double>(v)) {
                        // Dates and plain numbers are both held as double; only the bound type
                        // tells them apart.
                        if (bv.Type == ftDate) {
                            type = SQL_TYPE_DATE;
                            length = 4;
                        } else if (bv.Type == ftTime) {
                            type = SQL_TYPE_TIME;
                            length = 4;
                        } else if (IsDateTimeType(bv.Type)) {
                            type = SQL_TIMESTAMP;
                            length = 8;
                        } else {
                            type = SQL_DOUBLE;
                            length = 8;
                        }
                    } else if (auto* bcd = std::get_if<TBcd>(&v)) {
                        type = SQL_INT64;
                        length = 8;
                        // 12.50 is unscaled 1250 at scale 2 and is sent as 1250 with engine scale
                        // -2, so no binary fraction is involved.
                        scale = -bcd->Scale();
                    } else if (auto* text = std::get_if<QString>(&v)) {
                        texts[i] = ToWin1252(*text);
                        type = SQL_VARYING;
                        // An empty text still declares one byte of room; the count written later
                        // is 0, so it arrives empty and not null.
                        length = std::max<unsigned>(1, static_cast<unsigned>(texts[i].size()));
                        charSet = kCharSetWin1252;
                    } else if (auto* bytes = std::get_if<QByteArray>(&v)) {
                        texts[i] = *bytes;
                        type = SQL_VARYING;
                        length = std::max<unsigned>(1, static_cast<unsigned>(texts[i].size()));
                        // Octets marks the bytes as having no text encoding, so the engine does
                        // not convert them.
                        charSet = kCharSetOctets;
                    }
                    // The low bit declares the parameter nullable; code that reads the type back
                    // masks it off.
                    builder->setType(&status, i, type | 1u);
                    builder->setSubType(&status, i, 0);
                    builder->setLength(&status, i, length);
                    builder->setScale(&status, i, scale);
                    if (type == SQL_VARYING)
                        builder->setCharSet(&status, i, charSet);
                }
                // Fixes the offsets for the types and lengths just set. From here on the layout of
                // inMeta applies, not that of m_input.
                inMeta = builder->getMetadata(&status);
            } catch (...) {
                builder->release();
                throw;
            }
            builder->release();
            inBuffer.assign(inMeta->getMessageLength(&status), 0);
            unsigned char* buf = inBuffer.data();
            for (unsigned i = 0; i < m_inputCount; ++i) {
                const TFieldValue& v = values[i].Value;
                const unsigned offset = inMeta->getOffset(&status, i);
                const unsigned nullOffset = inMeta->getNullOffset(&status, i);
                const unsigned type = inMeta->getType(&status, i) & ~1u;
                if (std::holds_alternative<std::monostate>(v)) {
                    // -1 marks a null and 0 a present value; the value bytes of a null stay zero
                    // from the assign above.
                    Put<short>(buf, nullOffset, -1);
                    continue;
                }
                Put<short>(buf, nullOffset, 0);
                // The type is the one settled in the first pass, so each case knows what the
                // variant holds. SQL_BLOB is reached only with text or bytes, since other values
                // had their type replaced.
                switch (type) {
                case SQL_BLOB: {
                    const QByteArray data = std::holds_alternative<QString>(v)
                        ? ToWin1252(std::get<QString>(v))
                        : std::get<QByteArray>(v);
                    // Written in the transaction that will run the statement, and before it runs,
                    // so the id is ready when the message is sent.
                    Put<ISC_QUAD>(buf, offset, WriteBlob(m_attachment, transaction, data));
                    break;
                }
                case SQL_BOOLEAN:
                    buf[offset] = std::get<qint64>(v) ? 1 : 0;
                    break;
                case SQL_INT64:
                    // Two kinds of value share this type; for a TBcd the scale already sits in the
                    // metadata, so only the unscaled integer is stored.
                    if (auto* bcd = std::get_if<TBcd>(&v))
                        Put<ISC_INT64>(buf, offset, bcd->Unscaled());
                    else
                        Put<ISC_INT64>(buf, offset, std::get<qint64>(v));
                    break;
                case SQL_DOUBLE:
                    Put<double>(buf, offset, std::get<double>(v));
                    break;
                case SQL_TYPE_DATE: {
                    ISC_DATE d;
                    ISC_TIME t;
                    SplitDateTime(std::get<double>(v), d, t);
                    Put<ISC_DATE>(buf, offset, d);
                    break;
                }
                case SQL_TYPE_TIME: {
                    ISC_DATE d;
                    ISC_TIME t;
                    SplitDateTime(std::get<double>(v), d, t);
                    Put<ISC_TIME>(buf, offset, t);
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    SplitDateTime(std::get<double>(v), ts.timestamp_date, ts.timestamp_time);
                    Put<ISC_TIMESTAMP>(buf, offset, ts);
                    break;
                }
                case SQL_VARYING: {
                    const QByteArray& bytes = texts[i];
                    // SQL_VARYING is a two-byte count followed by the bytes: AB is stored as 2,
                    // then the letters from offset + 2.
                    Put<unsigned short>(buf, offset, static_cast<unsigned short>(bytes.size()));
                    std::memcpy(buf + offset + 2, bytes.constData(), bytes.size());
                    break;
                }
                default:
                    throw EDatabaseError(QStringLiteral("Unsupported parameter type %1").arg(type));
                }
            }
        }

        unsigned outCount = m_output->getCount(&status);
        std::vector<unsigned char> outBuffer(outCount ? m_output->getMessageLength(&status) : 0);
        std::vector<TFieldDef> outDefs;
        // Decoding depends on the mapped field types, so the definitions are also needed when the
        // caller did not ask for them.
        if (defs || (handler && outCount > 0))
            outDefs = OutputDefs();
        // Set before the statement runs, so a query with no rows still reports its columns.
        if (defs)
            *defs = outDefs;
        // A select gives its rows through a cursor. Other statements finish in a single call,
        // which leaves their output, such as a procedure's results, in outBuffer.
        if (m_select) {
            cursor = m_statement->openCursor(&status, transaction, inMeta,
                inBuffer.empty() ? nullptr : inBuffer.data(), m_output, 0);
        } else {
            m_statement->execute(&status, transaction, inMeta,
                inBuffer.empty() ? nullptr : inBuffer.data(), outCount ? m_output : nullptr,
                outCount ? outBuffer.data() : nullptr);
            affected = static_cast<qint64>(m_statement->getAffectedRecords(&status));
        }

        if (handler && outCount > 0) {
            // The layout is read once, so decoding a row needs no metadata calls.
            struct Column {
                unsigned type, offset, nullOffset, length;
                int scale;
                TFieldType fieldType;
            };
            std::vector<Column> columns(outCount);
            for (unsigned i = 0; i < outCount; ++i) {
                columns[i] = { m_output->getType(&status, i) & ~1u, m_output->getOffset(&status, i),
                    m_output->getNullOffset(&status, i), m_output->getLength(&status, i),
                    m_output->getScale(&status, i), outDefs[i].DataType };
            }
            // Decodes whatever outBuffer holds now. The next fetch overwrites that buffer, so
            // values are copied out into a fresh row.
            auto decodeRow = [&]() {
                const unsigned char* buf = outBuffer.data();
                std::vector<TFieldValue> row(outCount);
                for (unsigned i = 0; i < outCount; ++i) {
                    const Column& c = columns[i];
                    // A null leaves the element default-constructed.
                    if (Get<short>(buf, c.nullOffset) != 0)
                        continue;
                    switch (c.type) {
                    case SQL_VARYING: {
                        const unsigned short n = Get<unsigned short>(buf, c.offset);
                        row[i]
                            = FromWin1252Raw(reinterpret_cast<const char*>(buf + c.offset + 2), n);
                        break;
                    }
                    case SQL_TEXT:
                        // Fixed text has no count in front: the declared length is taken whole,
                        // padding blanks included.
                        row[i] = FromWin1252Raw(reinterpret_cast<const char*>(buf + c.offset),
                            static_cast<int>(c.length));
                        break;
                    case SQL_SHORT:
                    case SQL_LONG:
                    case SQL_INT64: {
                        // The three widths are widened to 64 bits. A raw 1250 with scale -2
                        // becomes TBcd(1250, 2), that is 12.50.
                        const qint64 n = c.type == SQL_SHORT ? Get<short>(buf, c.offset)
                            : c.type == SQL_LONG             ? Get<ISC_LONG>(buf, c.offset)
                                                             : Get<ISC_INT64>(buf, c.offset);
                        if (c.fieldType == ftFMTBcd)
                            row[i] = TBcd(n, -c.scale);
                        else
                            row[i] = n;
                        break;
                    }
                    case SQL_FLOAT:
                        row[i] = static_cast<double>(Get<float>(buf, c.offset));
                        break;
                    case SQL_DOUBLE:
                    case SQL_D_FLOAT:
                        row[i] = Get<double>(buf, c.offset);
                        break;
                    case SQL_TYPE_DATE:
                        row[i] = JoinDateTime(Get<ISC_DATE>(buf, c.offset), 0);
                        break;
                    case SQL_TYPE_TIME:
                        // A time is a fraction of a day: 324000000 ticks give 0.375, nine in the
                        // morning.
                        row[i] = double(Get<ISC_TIME>(buf, c.offset)) / double(kTicksPerDay);
                        break;
                    case SQL_TIMESTAMP: {
                        const ISC_TIMESTAMP ts = Get<ISC_TIMESTAMP>(buf, c.offset);
                        row[i] = JoinDateTime(ts.timestamp_date, ts.timestamp_time);
                        break;
                    }
                    case SQL_BLOB: {
                        // The row holds only the blob's id; the content takes further engine calls
                        // for each row, in the same transaction.
                        const QByteArray data
                            = ReadBlob(m_attachment, transaction, Get<ISC_QUAD>(buf, c.offset));
                        if (c.fieldType == ftMemo)
                            row[i] = FromWin1252(data);
                        else
                            row[i] = data;
                        break;
                    }
                    case SQL_BOOLEAN:
                        row[i] = qint64(buf[c.offset] ? 1 : 0);
                        break;
                    default:
                        break;
                    }
                }
                return row;
            };
            if (cursor) {
                // Set only while a cursor is read. The guard clears it as this block ends, before
                // the cursor is closed.
                m_reading = true;
                ReadingGuard reading { m_reading };
                while (cursor->fetchNext(&status, outBuffer.data()) == IStatus::RESULT_OK) {
                    std::vector<TFieldValue> row = decodeRow();
                    // A false from the handler is an early stop, not an error; the cursor is
                    // closed below as usual.
                    if (!handler(row))
                        break;
                }
            } else {
                std::vector<TFieldValue> row = decodeRow();
                // There is no next row, so the handler's answer is ignored.
                handler(row);
            }
        }
        if (cursor) {
            // A successful close frees the cursor interface, so the pointer is cleared to keep the
            // handlers below from touching it. If close throws, they still find it.
            cursor->close(&status);
            cursor = nullptr;
        }
        if (inMeta)
            inMeta->release();
        inMeta = nullptr;
    } catch (const FbException& e) {
        // Text and kind are taken before the cleanup, which makes engine calls of its own.
        const QString message = StatusText(e.getStatus());
        const ErrorKind kind = KindOf(e.getStatus());
        if (cursor)
            CloseQuietly(cursor);
        if (inMeta)
            inMeta->release();
        Throw(message, kind);
    } catch (...) {
        // Reached by errors that are not the engine's, such as an exception from the handler or a
        // scale that TBcd refuses: the same cleanup, then the exception goes on unchanged.
        if (cursor)
            CloseQuietly(cursor);
        if (inMeta)
            inMeta->release();
        throw;
    }
    return affected;
}

} // namespace fbclient
