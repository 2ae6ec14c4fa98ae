// A pump concentrator for tests and for running without pumps: the library interface
// of COMPANYTEC.so. The serial link answers from a scenario file, the network link
// asks a TCP peer; every call is logged beside the scenario.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every wait of the network link is bounded by this many milliseconds.
constexpr int kEspera = 2000;

// At most one of the two links is up: each initialisation calls Fecha, which resets both, before
// it opens its own. A negative descriptor means no network link.
int gSocket = -1;
bool gSerial = false;

// The scenario file: COMPANYTEC_SIM, else COMPANYTEC.txt beside this library.
std::string Cenario()
{
    // A variable that is set but empty counts as unset.
    if (const char* caminho = std::getenv("COMPANYTEC_SIM"); caminho && *caminho)
        return caminho;
    Dl_info info {};
    // Asking the loader which file holds this function gives the folder of the library, not that
    // of the running program.
    if (dladdr(reinterpret_cast<void*>(&Cenario), &info) && info.dli_fname) {
        std::string biblioteca = info.dli_fname;
        const auto barra = biblioteca.rfind('/');
        if (barra != std::string::npos)
            return biblioteca.substr(0, barra + 1) + "COMPANYTEC.txt";
    }
    return "COMPANYTEC.txt";
}

void Registra(const std::string& linha)
{
    // Opened and closed on each call, so a line is in the file when the call returns. For
    // COMPANYTEC.txt the log is COMPANYTEC.txt.log.
    std::ofstream log(Cenario() + ".log", std::ios::app);
    log << linha << '\n';
}

// KEY=value lines of the scenario, read again on every call.
std::map<std::string, std::string> LeCenario()
{
    std::map<std::string, std::string> valores;
    std::ifstream arquivo(Cenario());
    std::string linha;
    while (std::getline(arquivo, linha)) {
        // getline strips the line feed but leaves the carriage return of a CRLF file, which would
        // otherwise end up in the value.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        // The first equals sign divides the line, so "01=a=b" gives key 01 and value a=b. Lines
        // without one are skipped, and a repeated key keeps its last value.
        const auto igual = linha.find('=');
        if (igual != std::string::npos)
            valores[linha.substr(0, igual)] = linha.substr(igual + 1);
    }
    return valores;
}

std::string Texto(const char16_t* texto)
{
    std::string resultado;
    // A null pointer gives an empty string, and each unit outside ASCII becomes a question mark.
    for (; texto && *texto; ++texto)
        resultado += static_cast<char>(*texto < 0x80 ? *texto : '?');
    return resultado;
}

void Fecha()
{
    if (gSocket >= 0)
        ::close(gSocket);
    // Resetting the descriptor makes a second call harmless: it finds nothing to close.
    gSocket = -1;
    gSerial = false;
}

int Conecta(const std::string& host, const std::string& porta)
{
    addrinfo dica {};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* enderecos = nullptr;
    if (getaddrinfo(host.c_str(), porta.c_str(), &dica, &enderecos) != 0)
        return -1;
    int s = -1;
    for (addrinfo* a = enderecos; a && s < 0; a = a->ai_next) {
        // Non-blocking, so connect returns at once and the poll below sets the limit on the wait.
        // The loop goes on to the next address while s is negative.
        s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0)
            continue;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0)
            break;
        pollfd p { s, POLLOUT, 0 };
        int erro = 0;
        socklen_t tamanho = sizeof erro;
        // errno is tested first, before poll can change it. A socket also turns writable when the
        // connection fails, so SO_ERROR is read to learn the outcome.
        if (errno != EINPROGRESS || ::poll(&p, 1, kEspera) != 1
            || getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0 || erro != 0) {
            ::close(s);
            s = -1;
        }
    }
    freeaddrinfo(enderecos);
    return s;
}

// One reply line from the peer; "FALHA" on silence or a closed socket.
std::string PerguntaRede(const std::string& pergunta)
{
    // A partial send counts as a failure. MSG_NOSIGNAL turns a closed peer into an error return;
    // without it SIGPIPE could end the host program.
    if (::send(gSocket, pergunta.data(), pergunta.size(), MSG_NOSIGNAL)
        != static_cast<ssize_t>(pergunta.size()))
        return "FALHA";
    std::string linha;
    for (;;) {
        // The time limit applies to each byte and starts over whenever one arrives.
        pollfd p { gSocket, POLLIN, 0 };
        if (::poll(&p, 1, kEspera) != 1)
            return "FALHA";
        char c = 0;
        if (::recv(gSocket, &c, 1, 0) != 1)
            return "FALHA";
        if (c == '\n')
            break;
        if (c != '\r')
            linha += c;
        if (linha.size() > 255)
            break;
    }
    return linha;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::uint8_t InicializaSerial(std::int32_t porta)
{
    Registra("InicializaSerial " + std::to_string(porta));
    Fecha();
    const auto cenario = LeCenario();
    const auto conecta = cenario.find("CONECTA");
    // A scenario without CONECTA connects; just the exact value 0 refuses.
    gSerial = conecta == cenario.end() || conecta->second != "0";
    return gSerial ? 1 : 0;
}

__attribute__((visibility("default"))) std::uint8_t InicializaSocket(const char* host)
{
    Registra(std::string("InicializaSocket ") + (host ? host : "(null)"));
    Fecha();
    if (!host || !*host)
        return 0;
    std::string endereco = host, porta = "2001";
    const auto doisPontos = endereco.rfind(':');
    // "pump:3000" is split at the last colon into host pump and port 3000; without a colon the
    // port stays 2001.
    if (doisPontos != std::string::npos) {
        porta = endereco.substr(doisPontos + 1);
        endereco.resize(doisPontos);
    }
    gSocket = Conecta(endereco, porta);
    return gSocket >= 0 ? 1 : 0;
}

__attribute__((visibility("default"))) void FechaSerial()
{
    Registra("FechaSerial");
    Fecha();
}

__attribute__((visibility("default"))) void LeSTEncerrante(
    std::uint8_t* resposta, const char16_t* comando, const char16_t* bico)
{
    const std::string codigo = Texto(bico);
    Registra("LeSTEncerrante " + Texto(comando) + " " + codigo);
    std::string texto = "FALHA";
    // The network link is asked with command and nozzle, while the scenario is looked up by nozzle
    // code alone. With no link, or a code the scenario lacks, the answer stays "FALHA".
    if (gSocket >= 0) {
        texto = PerguntaRede(Texto(comando) + ";" + codigo + "\r\n");
    } else if (gSerial) {
        const auto cenario = LeCenario();
        const auto valor = cenario.find(codigo);
        if (valor != cenario.end())
            texto = valor->second;
    }
    // The length must fit the single byte in front, so the caller's buffer needs at most 256
    // bytes.
    if (texto.size() > 255)
        texto.resize(255);
    resposta[0] = static_cast<std::uint8_t>(texto.size());
    std::memcpy(resposta + 1, texto.data(), texto.size());
}

} // extern "C"
