-- Pubs & Gastropubs: draught beer, pub classics and elevated bar food.
INSERT INTO private.merchant_template_content (template_id, content) VALUES ('e1b10000-0000-4000-a000-000000000006', $doc$
{
  "categories": [
    {"key": "beer", "name": "On Tap", "description": "Rotating local and imported draughts", "icon": "beer", "color": "#D4A017"},
    {"key": "snacks", "name": "Bar Snacks", "description": "Good with a pint", "icon": "popcorn", "color": "#BC6C25"},
    {"key": "classics", "name": "Pub Classics", "description": "The dishes that built the pub", "icon": "utensils-crossed", "color": "#283618"},
    {"key": "burgers", "name": "Burgers & Sandwiches", "description": "Served with chips", "icon": "hamburger", "color": "#9C6644"},
    {"key": "puddings", "name": "Puddings", "description": "British desserts, proper custard", "icon": "cake", "color": "#8E7DBE"},
    {"key": "soft", "name": "Ciders & Soft Drinks", "description": "For the designated driver too", "icon": "grape", "color": "#588157"}
  ],
  "modifier_groups": [
    {"key": "pour", "name": "Pour", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Half Pint", 0], ["Pint", 2.50, true], ["Tasting Flight (4 x 5 oz)", 4.00]]},
    {"key": "wing_sauce", "name": "Wing Sauce", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Buffalo", 0, true], ["Honey Garlic", 0], ["Smoked Chili", 0], ["Salt & Vinegar Dry Rub", 0]]},
    {"key": "burger_adds", "name": "Add-ons", "selection_type": "multiple", "required": false, "min": 0, "max": 4,
     "options": [["Aged Cheddar", 1.50], ["Streaky Bacon", 2.00], ["Fried Egg", 1.50], ["Black Pudding", 2.50], ["Caramelised Onions", 1.00]]},
    {"key": "chips", "name": "Chips", "selection_type": "single", "required": true, "min": 1, "max": 1,
     "options": [["Hand-Cut Chips", 0, true], ["Sweet Potato Fries", 1.50], ["Side Salad", 0], ["Truffle Parmesan Chips", 2.50]]}
  ],
  "items": [
    ["beer", "House Lager", "Crisp and clean, brewed for us locally", 5.00, "B", ["pour"]],
    ["beer", "Best Bitter", "Cask-conditioned English ale", 5.50, "R", ["pour"]],
    ["beer", "Irish Stout", "Roasted, creamy, poured slowly", 6.00, "", ["pour"]],
    ["beer", "West Coast IPA", "Pine and grapefruit, 6.8%", 6.50, "", ["pour"]],
    ["beer", "Belgian Wheat", "Orange peel and coriander", 6.00, "", ["pour"]],
    ["snacks", "Scotch Egg", "Soft-boiled egg in sausage meat, mustard mayo", 8.00, "R", []],
    ["snacks", "Pork Scratchings", "Crackling with apple sauce", 5.00, "", []],
    ["snacks", "Chicken Wings", "A dozen wings with celery", 13.00, "BS", ["wing_sauce"]],
    ["snacks", "Soft Pretzel", "Warm pretzel with beer cheese", 9.00, "", []],
    ["classics", "Beer-Battered Fish & Chips", "Haddock, mushy peas and tartare sauce", 19.00, "B", []],
    ["classics", "Bangers & Mash", "Cumberland sausages, onion gravy", 17.00, "", []],
    ["classics", "Steak & Ale Pie", "Shortcrust pie, slow-braised beef and ale", 18.50, "R", []],
    ["classics", "Shepherd's Pie", "Lamb ragù under buttery mash", 17.50, "", []],
    ["classics", "Sunday Roast", "Roast beef, Yorkshire pudding and all the trimmings", 24.00, "", []],
    ["burgers", "Gastropub Burger", "Dry-aged beef, brioche, pickles and house sauce", 17.00, "B", ["burger_adds", "chips"]],
    ["burgers", "Lamb Kofta Flatbread", "Spiced lamb, tzatziki, pickled red onion", 15.00, "S", ["chips"]],
    ["burgers", "Ploughman's Sandwich", "Cheddar, ham, Branston pickle on sourdough", 13.00, "", ["chips"]],
    ["puddings", "Sticky Toffee Pudding", "Date sponge, toffee sauce and clotted cream", 9.00, "B", []],
    ["puddings", "Apple Crumble & Custard", "Bramley apples and oat crumble", 8.50, "", []],
    ["puddings", "Eton Mess", "Meringue, berries and cream", 8.00, "", []],
    ["soft", "Dry Apple Cider", "Somerset farmhouse, pint", 7.00, "", []],
    ["soft", "Ginger Beer", "Fiery and fresh", 4.00, "", []],
    ["soft", "Elderflower Pressé", "Lightly sparkling", 4.00, "", []]
  ],
  "tables": [
    {"section": "Bar", "shape": "bar", "capacity": 2, "numbers": ["B1", "B2", "B3", "B4"]},
    {"section": "Lounge", "shape": "round", "capacity": 4, "numbers": ["1", "2", "3", "4", "5"]},
    {"section": "Beer Garden", "shape": "rectangle", "capacity": 8, "numbers": ["G1", "G2", "G3"]}
  ]
}
$doc$);
