// The pharmacy-benefit component: the request and reply folders it exchanges files
// through with the benefit service's client program, and the data it is given.
#include "vidalink/unitVidaLink.h"

TPBMVidaLink::TPBMVidaLink()
    : m_pastaEnvio(QStringLiteral("C:\\PDV01\\ENVIO"))
    , m_pastaResposta(QStringLiteral("C:\\PDV01\\RESPOSTA"))
{
}
