#pragma once

// The state that the calls of the library share: registries, name tables, the list of teams. Threads of a host may
// still call while its exit handlers run, so the runtime never destroys this state. The library frees it when it ends
// with no call in its turn, so that unloading it leaves nothing behind.

namespace nimbar {

namespace lasting_detail {
void remember(void* object, void (*destroy)(void*));
}

// Takes over an object made with new, which then lasts until `free_lasting_state`.
template <class T>
T& lasting(T* object) {
  lasting_detail::remember(object, [](void* taken) { delete static_cast<T*>(taken); });
  return *object;
}

// Frees what `lasting` took over, the newest first. Only for the end of the library, once no call can come.
void free_lasting_state();

}  // namespace nimbar
