// The contacts data module: contacts, addresses, states and cities, employees, and the
// users, profiles, menu items and permissions that control what each user may open.
#include "data/uDMClientes.h"

TDmClientes* DmClientes = nullptr;

TDmClientes::TDmClientes() = default;

TDmClientes::~TDmClientes() = default;
