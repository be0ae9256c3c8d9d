// One button of a ChoiceButtons row.
import type { Component } from 'vue'

export interface ButtonChoice<Key extends string = string> {
  key: Key
  /** Shown when the choice has no icon. */
  label?: string
  icon?: Component
  title?: string
  testid?: string
}
