// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useLatestRead } from './useLatestRead'

describe('a read of which only the latest counts', () => {
  it('drops an older answer that comes last and stays loading until the latest one', async () => {
    const { loading, latest } = useLatestRead()
    const answers: ((value: string) => void)[] = []
    const read = () => new Promise<string>((resolve) => answers.push(resolve))
    const first = latest(read)
    const second = latest(read)
    answers[1]('new')
    expect(await second).toEqual({ value: 'new' })
    expect(loading.value).toBe(false)
    answers[0]('old')
    expect(await first).toBeNull()
    expect(loading.value).toBe(false)

    const third = latest(read)
    const fourth = latest(read)
    answers[2]('older')
    expect(await third).toBeNull()
    expect(loading.value).toBe(true)
    answers[3]('newest')
    expect(await fourth).toEqual({ value: 'newest' })
    expect(loading.value).toBe(false)
  })
})
