// The contacts data module: contacts, addresses, states and cities, employees, and the
// users, profiles, menu items and permissions that control what each user may open.
#pragma once

class TDmClientes {
public:
    TDmClientes();
    ~TDmClientes();
    TDmClientes(const TDmClientes&) = delete;
    TDmClientes& operator=(const TDmClientes&) = delete;
};

// Created at start-up, freed when the program ends.
extern TDmClientes* DmClientes;
