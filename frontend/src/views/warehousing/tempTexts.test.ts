import { describe, expect, it } from 'vitest'
import type { Location } from '../../api/warehousing'
import { blankLocation } from './locationTree'
import {
  blankDevice,
  deviceProblem,
  deviceToSave,
  manualReading,
  measureText,
  providerText,
  readingLocationKinds,
  readingState,
  sourceWord,
  type ReadingForm,
} from './tempTexts'

const form = (extra: Partial<ReadingForm>): ReadingForm => ({
  location_id: 7,
  temperature: null,
  humidity: null,
  recorded_at: '',
  ...extra,
})

describe('the manual reading', () => {
  it.each([
    ['no location', form({ location_id: 0, temperature: 5 }), { problem: '请选择货位' }],
    ['neither value', form({}), { problem: '请至少填写温度或湿度' }],
    ['no readable value', form({ temperature: Number.NaN, humidity: undefined }), { problem: '请至少填写温度或湿度' }],
    [
      'temperature only: humidity left out',
      form({ temperature: 9 }),
      { reading: { location_id: 7, recorded_at: '', source: 'manual', temperature: 9 } },
    ],
    [
      'humidity only: temperature left out',
      form({ humidity: 55.5 }),
      { reading: { location_id: 7, recorded_at: '', source: 'manual', humidity: 55.5 } },
    ],
    [
      'a measured 0 is kept',
      form({ temperature: 0, humidity: -0.5, recorded_at: '2025-03-01T14:05' }),
      {
        reading: { location_id: 7, recorded_at: '2025-03-01T14:05', source: 'manual', temperature: 0, humidity: -0.5 },
      },
    ],
  ])('%s', (_name, input, expected) => {
    expect(manualReading(input)).toEqual(expected)
  })

  it('sends no key for a value that was not measured', () => {
    const made = manualReading(form({ temperature: 4 }))
    expect('reading' in made && JSON.stringify(made.reading)).toBe(
      '{"location_id":7,"recorded_at":"","source":"manual","temperature":4}',
    )
  })
})

describe('reading words', () => {
  it.each([
    [{ is_abnormal: 1, reason: '温度超限' }, '温度超限'],
    [{ is_abnormal: 1, reason: '温度超限、湿度超限' }, '温度超限、湿度超限'],
    [{ is_abnormal: 1, reason: '' }, '异常'],
    [{ is_abnormal: 0, reason: '' }, '正常'],
    [{ is_abnormal: 0, reason: '温度超限' }, '正常'],
  ])('state of %j is %s', (log, word) => {
    expect(readingState(log)).toBe(word)
  })

  it.each([
    ['api', 'API'],
    ['manual', '手工'],
    ['', '手工'],
  ])('source %s reads %s', (source, word) => {
    expect(sourceWord(source)).toBe(word)
  })

  it.each([
    [null, '-'],
    [undefined, '-'],
    [0, '0'],
    [8.5, '8.5'],
  ])('value %s shows %s', (value, text) => {
    expect(measureText(value)).toBe(text)
  })
})

describe('data sources', () => {
  it('starts by hand and enabled', () => {
    expect(blankDevice(3)).toMatchObject({ id: 0, warehouse_id: 3, provider: 'manual', status: 1 })
  })

  it.each([
    ['manual', 60, '手工录入'],
    ['http_pull', 300, 'HTTP 拉取 (每 300 秒)'],
    ['http_push', 60, 'HTTP 回调推送'],
    ['mqtt', 60, 'mqtt'],
  ])('%s shows as %s', (provider, interval, text) => {
    expect(providerText({ provider, pull_interval_sec: interval })).toBe(text)
  })

  it.each([
    ['', '请填写名称'],
    ['   ', '请填写名称'],
    ['冷库探头', ''],
  ])('name %j: %j', (name, problem) => {
    expect(deviceProblem({ name })).toBe(problem)
  })

  it('keeps no address or key reference for a source entered by hand', () => {
    const device = { ...blankDevice(1), name: 'x', endpoint: 'https://a', api_key_ref: 'k' }
    expect(deviceToSave(device)).toMatchObject({ endpoint: '', api_key_ref: '' })
    expect(deviceToSave({ ...device, provider: 'http_pull' })).toMatchObject({
      endpoint: 'https://a',
      api_key_ref: 'k',
    })
  })
})

describe('locations of a reading', () => {
  const node = (type: Location['node_type'], children: Location[] = []): Location => ({
    ...blankLocation(1, 0, 'zone'),
    node_type: type,
    children,
  })
  it.each([
    ['a bin deep in the tree', [node('zone', [node('area', [node('bin')])])], ['bin', 'shelf']],
    ['a shelf', [node('zone', [node('shelf')])], ['bin', 'shelf']],
    ['zones and areas only: every node', [node('zone', [node('area')])], undefined],
    ['an empty tree', [], undefined],
  ])('%s', (_name, roots, kinds) => {
    expect(readingLocationKinds(roots)).toEqual(kinds)
  })
})
