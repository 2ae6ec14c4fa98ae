// Case folders under the source tree.
#include "support/Casos.h"

#include <QDir>

// Resolves paths against the compiled-in source root and lists a folder's direct subfolders as
// bare names, which PastaFonte needs joined to `relativa` again.
QString PastaFonte(const QString& relativa)
{
    const QString raiz = QStringLiteral(PELK_PASTA_FONTE);
    return relativa.isEmpty() ? raiz : raiz + u'/' + relativa;
}

std::vector<std::string> CasosDaPasta(const QString& relativa)
{
    std::vector<std::string> nomes;
    for (const QString& p :
        QDir(PastaFonte(relativa)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        nomes.push_back(p.toStdString());
    // A missing folder lists as empty too.
    if (nomes.empty())
        nomes.emplace_back(kSemCasos);
    return nomes;
}
