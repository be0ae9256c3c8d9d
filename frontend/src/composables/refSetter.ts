// A function template ref that keeps what it is given in a ref made
// elsewhere: a component can then bind an element or child component to a
// ref that a composable shares, e.g. `:ref="setSearchInput"`.
import type { Ref } from 'vue'

export function refSetter<T>(target: Ref<T | null>): (el: unknown) => void {
  return (el) => {
    target.value = (el ?? null) as T | null
  }
}
