#pragma once
// The one scope guard of the tree: undo a step when a scope ends, on every path,
// also by an error, so that an object used again after a failed step starts clean.
#include <utility>

namespace kv {

// Runs Aufraeumen when the scope ends: `ScopeExit zurueck([&] { ... });`.
template <class F> class ScopeExit {
public:
    explicit ScopeExit(F Aufraeumen) : FAufraeumen(std::move(Aufraeumen)) {}
    ~ScopeExit() { FAufraeumen(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F FAufraeumen;
};

// Sets a variable for the life of a scope and gives it back its old value.
template <class T> class Vorlaeufig {
public:
    Vorlaeufig(T& ziel, T wert) : FZiel(ziel), FAlt(ziel) { ziel = std::move(wert); }
    ~Vorlaeufig() { FZiel = std::move(FAlt); }
    Vorlaeufig(const Vorlaeufig&) = delete;
    Vorlaeufig& operator=(const Vorlaeufig&) = delete;

private:
    T& FZiel;
    T FAlt;
};

} // namespace kv
