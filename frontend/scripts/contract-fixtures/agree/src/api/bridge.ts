// The raw call (its body does not matter to the check).
export function call<T = unknown>(name: string, ...args: unknown[]): Promise<T> {
  return Promise.resolve({ name, args } as T)
}
