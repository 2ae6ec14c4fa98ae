// Totalizer codes of the Z-reduction lines (registro60a.ALIQUOTA_TRIB): the form the
// printer gives and the form an EFD file (C420) writes, brought to one.
#pragma once

#include <QString>

// The stored form of a totalizer code: a rate as its four digits ("01T1800" -> "1800"),
// "F", "I", "N" for "F1", "I1", "N1", "FS1", "IS1", "NS1" (any number), "CANC" for
// "Can-T", "DESC" for "DT", "AT", "OPNF". A code already in stored form, or one not
// recognised, comes back unchanged.
QString AliquotaTribArmazenada(const QString& codigo);
