#pragma once
// Scope guard of the geometry engine.

namespace kv {

// Sets a value for the life of a scope and restores it on every path, also by an
// error, so that an object used again after a failed step starts clean.
template <class T> class Vorlaeufig {
public:
    Vorlaeufig(T& ziel, T wert) : FZiel(ziel), FAlt(ziel) { ziel = wert; }
    ~Vorlaeufig() { FZiel = FAlt; }
    Vorlaeufig(const Vorlaeufig&) = delete;
    Vorlaeufig& operator=(const Vorlaeufig&) = delete;

private:
    T& FZiel;
    T FAlt;
};

} // namespace kv
