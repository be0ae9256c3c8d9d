import { describe, expect, it } from 'vitest'
import {
  auditStatuses,
  celsius,
  certTypes,
  checkResultText,
  injuryLevels,
  adverseStatuses,
  labelOf,
  localTime,
  maintenanceScore,
  newAdverseEvent,
  newMaintenance,
  newReading,
  newReceivingCheck,
  normalText,
  orDash,
  percent1,
  reasonText,
} from './complianceTexts'

describe('compliance list texts', () => {
  it.each([
    [certTypes, 'device_license', '经营许可证'],
    [certTypes, 'custom_kind', 'custom_kind'],
    [auditStatuses, 'pending', '待审核'],
    [auditStatuses, 'approved', '已通过'],
    [auditStatuses, 'rejected', '已驳回'],
    [auditStatuses, 'expired', '已过期'],
    [auditStatuses, 'on_hold', 'on_hold'],
    [injuryLevels, 'serious', '严重'],
    [injuryLevels, '', ''],
    [adverseStatuses, 'closed', '已结案'],
  ])('labels %#: %s reads %s', (choices, value, label) => {
    expect(labelOf(choices, value)).toBe(label)
  })

  it.each([
    ['pass', '通过'],
    ['fail', '不合格'],
    ['', '不合格'],
    [undefined, '不合格'],
  ])('check result %s shows %s', (result, text) => {
    expect(checkResultText(result)).toBe(text)
  })

  it.each([
    ['破损', '退货', '破损 / 退货'],
    ['标签缺失', '', '标签缺失 / '],
    ['', '退货', '-'],
  ])('reason %s with handling %s shows %s', (fail_reason, handle_action, text) => {
    expect(reasonText({ fail_reason, handle_action })).toBe(text)
  })

  it.each([
    [[1, 1, 1, 1, 1], '5/5 项达标', true],
    [[1, 0, 1, 1, 1], '4/5 项达标', false],
    [[2, 2, 0, 0, 1], '1/5 项达标', false],
  ])('maintenance flags %j show %s', (flags, text, allOk) => {
    const [temp_ok, humidity_ok, pest_ok, clean_ok, product_ok] = flags
    expect(maintenanceScore({ temp_ok, humidity_ok, pest_ok, clean_ok, product_ok })).toEqual({ text, allOk })
  })

  it.each([
    [1, '达标'],
    [0, '异常'],
    [undefined, '异常'],
  ])('is_normal %s shows %s', (value, text) => {
    expect(normalText(value)).toBe(text)
  })

  it('formats readings and empty texts', () => {
    expect([celsius(30.1), celsius(22), percent1(55), percent1(34.95), orDash(''), orDash('张三')]).toEqual([
      '30.1℃',
      '22.0℃',
      '55.0%',
      '35.0%',
      '-',
      '张三',
    ])
  })
})

describe('new compliance records', () => {
  const morning = new Date(2027, 2, 5, 9, 5)

  it('start on the local date, time, default readings and ticked boxes', () => {
    expect(localTime(morning)).toBe('09:05')
    expect(newReading(morning)).toMatchObject({
      warehouse_id: 0,
      record_date: '2027-03-05',
      record_time: '09:05',
      temperature: 22,
      humidity: 55,
    })
    const check = newReceivingCheck(morning)
    expect(check.check_date).toBe('2027-03-05')
    expect([
      check.appearance_ok,
      check.label_ok,
      check.cert_ok,
      check.quantity_ok,
      check.reg_no_ok,
      check.batch_ok,
    ]).toEqual([1, 1, 1, 1, 1, 1])
    const maintenance = newMaintenance(morning)
    expect(maintenance.maintenance_date).toBe('2027-03-05')
    expect(maintenanceScore(maintenance).allOk).toBe(true)
    expect(newAdverseEvent(morning)).toMatchObject({
      id: 0,
      event_date: '2027-03-05',
      injury_level: 'none',
      status: 'draft',
      report_date: '',
    })
  })
})
