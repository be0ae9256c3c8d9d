// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { tillAddress } from './startup'

describe('tillAddress', () => {
  it.each([
    [{ url: 'http://127.0.0.1:41234/?token=ab12' }, 'http://127.0.0.1:41234/?token=ab12'],
    // the desktop version answers no address: it opened a window itself
    [null, ''],
    [{}, ''],
    // only a till on this machine is opened
    [{ url: 'http://example.com/?token=ab' }, ''],
    [{ url: 'http://127.0.0.1.example.com:80/' }, ''],
    [{ url: 'javascript:alert(1)' }, ''],
    [{ url: 42 }, ''],
  ])('%j gives %j', (data, want) => {
    expect(tillAddress(data)).toBe(want)
  })
})
