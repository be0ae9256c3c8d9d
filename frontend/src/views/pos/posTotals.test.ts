// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  cents,
  computeTotals,
  kDefaultPointRule,
  rateDiscount,
  roundDownDiscount,
  salesmanShares,
  sharesComplete,
  type TotalsInput,
} from './posTotals'

const input = (over: Partial<TotalsInput>): TotalsInput => ({
  lines: [],
  discountText: '',
  member: null,
  usePoints: false,
  pointRule: kDefaultPointRule,
  receivedText: '',
  cashType: true,
  payingByCards: false,
  cardAmounts: [],
  ...over,
})

describe('cents', () => {
  it.each([
    [1.375, 1.38],
    [-1.375, -1.38],
    [2.675, 2.68],
    [0.125, 0.13],
    [-0.125, -0.13],
    [57.8 - 57, 0.8],
    [10, 10],
  ])('%s → %s', (value, rounded) => {
    expect(cents(value)).toBe(rounded)
  })
})

describe('computeTotals', () => {
  it.each([
    {
      name: 'member discount skips hand-priced lines',
      given: {
        lines: [
          { quantity: 1, amount: 20, manual_price: true },
          { quantity: 1, amount: 80 },
        ],
        member: { discount: 95, points: 0 },
      },
      want: { subtotal: 100, factor: 0.95, memberDiscount: 4, base: 96, due: 96 },
    },
    {
      name: 'points capped by the share of the base',
      given: {
        lines: [{ quantity: 2, amount: 40 }],
        member: { discount: 100, points: 3000 },
        usePoints: true,
      },
      want: { quantity: 2, base: 40, pointsUsed: 2000, pointsValue: 20, due: 20 },
    },
    {
      name: 'points capped by what the member holds',
      given: {
        lines: [{ quantity: 1, amount: 40 }],
        member: { discount: 100, points: 150 },
        usePoints: true,
      },
      want: { pointsUsed: 150, pointsValue: 1.5, due: 38.5 },
    },
    {
      name: 'points switch off uses none',
      given: { lines: [{ quantity: 1, amount: 40 }], member: { discount: 100, points: 3000 } },
      want: { pointsUsed: 0, pointsValue: 0, due: 40 },
    },
    {
      name: 'discount of 0 or 100 or none means no member discount',
      given: { lines: [{ quantity: 1, amount: 50 }], member: { discount: 0, points: 0 } },
      want: { factor: 1, memberDiscount: 0, due: 50 },
    },
    {
      name: 'a discount larger than the subtotal leaves 0 due',
      given: { lines: [{ quantity: 1, amount: 50 }], discountText: '60' },
      want: { discount: 60, base: 0, due: 0 },
    },
    {
      name: 'a discount that is not a number counts as 0',
      given: { lines: [{ quantity: 1, amount: 50 }], discountText: 'abc' },
      want: { discount: 0, due: 50 },
    },
    {
      name: 'change for cash paid above the due amount',
      given: { lines: [{ quantity: 1, amount: 57.8 }], discountText: '0.8', receivedText: '100' },
      want: { due: 57, received: 100, change: 43 },
    },
    {
      name: 'no change for a method that is not cash',
      given: { lines: [{ quantity: 1, amount: 50 }], receivedText: '100', cashType: false },
      want: { change: 0 },
    },
    {
      name: 'cards cover part, the rest remains',
      given: { lines: [{ quantity: 1, amount: 50 }], payingByCards: true, cardAmounts: [10, 20] },
      want: { cardTotal: 30, remainder: 20 },
    },
    {
      name: 'cards above the due amount leave no remainder',
      given: { lines: [{ quantity: 1, amount: 50 }], payingByCards: true, cardAmounts: [60] },
      want: { cardTotal: 60, remainder: 0 },
    },
  ])('$name', ({ given, want }) => {
    expect(computeTotals(input(given))).toMatchObject(want)
  })
})

describe('discount buttons', () => {
  it.each([
    [57.8, 0.8],
    [58, null],
    [0, null],
    [0.35, 0.35],
  ])('抹零 on %s → %s', (subtotal, discount) => {
    expect(roundDownDiscount(subtotal)).toBe(discount)
  })

  it.each([
    [100, 0.95, 5],
    [100, 0.9, 10],
    [33.33, 0.95, 1.67],
  ])('%s at rate %s → %s', (subtotal, rate, discount) => {
    expect(rateDiscount(subtotal, rate)).toBe(discount)
  })
})

describe('salesman shares', () => {
  it.each([
    [1, [100]],
    [2, [50, 50]],
    [3, [33.33, 33.33, 33.34]],
    [6, [16.67, 16.67, 16.67, 16.67, 16.67, 16.65]],
    [0, []],
  ])('%s salesmen → %j', (count, shares) => {
    expect(salesmanShares(count)).toEqual(shares)
    if (count > 0) expect(sharesComplete(salesmanShares(count))).toBe(true)
  })

  it.each([
    [[50, 49.99], true],
    [[50, 49.98], false],
    [[60, 50], false],
  ])('%j complete: %s', (shares, complete) => {
    expect(sharesComplete(shares)).toBe(complete)
  })
})
