// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useBusy } from './useBusy'

describe('a task run while busy', () => {
  it('is on while the task runs and a second task asked meanwhile does not run', async () => {
    const { busy, whileBusy } = useBusy()
    let finish: (value: string) => void = () => undefined
    const first = whileBusy(() => new Promise<string>((resolve) => (finish = resolve)))
    expect(busy.value).toBe(true)
    let secondRan = false
    expect(await whileBusy(async () => (secondRan = true))).toBeUndefined()
    expect(secondRan).toBe(false)
    finish('done')
    expect(await first).toBe('done')
    expect(busy.value).toBe(false)
  })

  it('ends when the task fails, and a later task runs', async () => {
    const { busy, whileBusy } = useBusy()
    await expect(whileBusy(() => Promise.reject(new Error('断开')))).rejects.toThrow('断开')
    expect(busy.value).toBe(false)
    expect(await whileBusy(async () => 7)).toBe(7)
  })
})
