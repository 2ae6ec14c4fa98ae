// The NF-e document printer (DANFE): print settings the fiscal module gives it;
// the issuing operations print through it.
#include "nfe/ACBrNFeDANFEFR.h"

#include "nfe/ACBrNFe.h"
#include "nfe/NFeDANFE.h"

QByteArray TACBrNFeDANFEFR::GerarPDF(const TNFe& nfe) const
{
    TDANFEOpcoes o;
    o.margemSuperior = MargemSuperior() * 10;
    o.margemInferior = MargemInferior() * 10;
    o.margemEsquerda = MargemEsquerda() * 10;
    o.margemDireita = MargemDireita() * 10;
    o.sistema = Sistema();
    o.usuario = Usuario();
    o.fax = Fax();
    o.email = Email();
    o.site = Site();
    o.logo = Logo();
    o.descontoPercentual = ImprimeDescPorcentagem();
    o.exibeFatura = ExibeCampoFatura();
    o.casasQuantidade = CasasDecimaisQuantidade();
    o.casasValorUnitario = CasasDecimaisValorUnitario();
    if (ACBrNFe() && !ACBrNFe()->QuebradeLinha().isEmpty())
        o.quebraDeLinha = ACBrNFe()->QuebradeLinha();
    return GerarPDFDANFE(nfe, o);
}
