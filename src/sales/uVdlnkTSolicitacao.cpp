// The pharmacy-benefit request record: what the benefit service answered about one
// authorisation (its header and the medicines it covers) and the receipt of the sale.
#include "sales/uVdlnkTSolicitacao.h"

#include "rtl/SysUtils.h"

namespace {

void ConfereIndice(int index, int count)
{
    if (index < 0 || index >= count)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace

TMedicamentos* TSolicitacao::Items(int index) const
{
    ConfereIndice(index, Count());
    return m_itens[static_cast<size_t>(index)].get();
}

void TSolicitacao::SetItem(int index, const TMedicamentos& value)
{
    ConfereIndice(index, Count());
    *m_itens[static_cast<size_t>(index)] = value;
}

TMedicamentos* TSolicitacao::Add()
{
    m_itens.push_back(std::make_unique<TMedicamentos>());
    return m_itens.back().get();
}
